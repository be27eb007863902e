#include "app/views/shared/npi/practice_info_rows.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>

#include "app/utils/unicode_text.h"
#include "platform/base/ascii.h"
#include "platform/http/url.h"

namespace quorvane {

namespace {

using Json = nlohmann::ordered_json;

const Json* valueAt(const Json& data, const char* key) {
    if (!data.is_object()) return nullptr;
    auto it = data.find(key);
    return it == data.end() || it->is_null() ? nullptr : &*it;
}

// Text, or the digits of a whole number; empty counts as absent.
std::optional<std::string> textAt(const Json& data, const char* key) {
    const Json* v = valueAt(data, key);
    if (!v) return std::nullopt;
    std::string t;
    if (v->is_string())
        t = text::trim(v->get<std::string>());
    else if (v->is_number_integer() || v->is_number_unsigned())
        t = v->dump();
    if (t.empty()) return std::nullopt;
    return t;
}

std::optional<double> numberAt(const Json& data, const char* key) {
    const Json* v = valueAt(data, key);
    if (!v) return std::nullopt;
    if (v->is_number()) {
        const double d = v->get<double>();
        return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
    }
    if (v->is_string()) {
        const std::string t = text::trim(v->get<std::string>());
        char* end = nullptr;
        const double d = std::strtod(t.c_str(), &end);
        if (!t.empty() && end && *end == '\0' && std::isfinite(d)) return d;
    }
    return std::nullopt;
}

std::optional<bool> flagAt(const Json& data, const char* key) {
    const Json* v = valueAt(data, key);
    if (!v) return std::nullopt;
    if (v->is_boolean()) return v->get<bool>();
    if (v->is_number_integer() || v->is_number_unsigned()) return v->get<std::int64_t>() != 0;
    if (v->is_string()) {
        const std::string t = platform::asciiLower(text::trim(v->get<std::string>()));
        if (t == "true") return true;
        if (t == "false") return false;
    }
    return std::nullopt;
}

std::string ratingText(double rating, double count) {
    char one[32];
    std::snprintf(one, sizeof one, "%.1f", std::round(rating * 10.0) / 10.0);
    const auto reviews = static_cast<long long>(std::llround(count));
    return std::string(one) + " ★ (" + std::to_string(reviews) + " reviews)";
}

// The scheme of an address ("javascript", "http"); none when it has none.
// A name with a dot before the colon is a host with a port, not a scheme,
// unless "//" follows.
std::optional<std::string> schemeOf(const std::string& address) {
    const auto colon = address.find(':');
    if (colon == std::string::npos || colon == 0) return std::nullopt;
    const std::string head = address.substr(0, colon);
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!letter(head[0])) return std::nullopt;
    for (char c : head)
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return std::nullopt;
    const bool slashes = address.compare(colon + 1, 2, "//") == 0;
    if (head.find('.') != std::string::npos && !slashes) return std::nullopt;
    return platform::asciiLower(head);
}

bool hasUnsafeBytes(const std::string& address) {
    for (unsigned char c : address)
        if (c <= 0x20 || c == 0x7F || c == '\\' || c == '"' || c == '<' || c == '>') return true;
    return false;
}

}  // namespace

std::optional<std::string> practicePhoneUri(const std::string& phone) {
    bool digit = false;
    for (char c : phone) {
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c != '+' && c != ' ' && c != '(' && c != ')' && c != '-')
            return std::nullopt;
    }
    if (!digit) return std::nullopt;
    return "tel:" + phone;
}

std::optional<std::string> practiceWebsiteUri(const std::string& website) {
    const std::string address = text::trim(website);
    if (address.empty() || hasUnsafeBytes(address)) return std::nullopt;
    const std::optional<std::string> scheme = schemeOf(address);
    if (scheme && *scheme != "http" && *scheme != "https") return std::nullopt;
    const std::string full = scheme ? address : "https://" + address;
    const auto origin = platform::uriOrigin(full);
    if (!origin || origin->host.empty()) return std::nullopt;
    return full;
}

std::string practiceWebsiteShown(const std::string& website) {
    for (const char* prefix : {"https://", "http://"}) {
        const std::string p(prefix);
        if (website.compare(0, p.size(), p) == 0) return website.substr(p.size());
    }
    return website;
}

PracticeInfoRows PracticeInfoRows::from(const Json& data) {
    PracticeInfoRows rows;
    if (auto phone = textAt(data, "google_phone")) rows.phone = PracticeInfoLink{*phone, practicePhoneUri(*phone)};
    if (auto site = textAt(data, "google_website"))
        rows.website = PracticeInfoLink{practiceWebsiteShown(*site), practiceWebsiteUri(*site)};
    const auto rating = numberAt(data, "google_rating");
    const auto count = numberAt(data, "google_reviews_count");
    if (rating && count) rows.rating = ratingText(*rating, *count);
    rows.openNow = flagAt(data, "google_open_now");
    rows.hours = valueAt(data, "google_business_hours") != nullptr || rows.openNow.has_value();
    if (auto status = textAt(data, "google_business_status")) {
        rows.status = *status;
        rows.statusOperational = platform::asciiLower(*status) == "operational";
    }
    return rows;
}

}  // namespace quorvane
