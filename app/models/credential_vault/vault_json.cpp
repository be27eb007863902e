#include "app/models/credential_vault/vault_json.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace quorvane::vault_json {

namespace {

const Json& nullJson() {
    static const Json kNull;
    return kNull;
}

std::string textForm(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
    if (value.is_number_integer()) return value.dump();
    return value.dump();
}

}  // namespace

const Json& at(const Json& json, const char* key) {
    if (!json.is_object()) return nullJson();
    auto it = json.find(key);
    return it == json.end() ? nullJson() : *it;
}

std::optional<std::string> str(const Json& value) {
    if (value.is_null()) return std::nullopt;
    std::string text = textForm(value);
    if (text.empty()) return std::nullopt;
    return text;
}

std::string strOr(const Json& value, std::string fallback) {
    auto text = str(value);
    return text ? std::move(*text) : std::move(fallback);
}

std::string idOr(const Json& value, std::string fallback) {
    if (value.is_null()) return fallback;
    return textForm(value);
}

bool boolean(const Json& value) {
    if (value.is_boolean()) return value.get<bool>();
    return value.is_string() && value.get<std::string>() == "true";
}

std::optional<bool> boolOrNull(const Json& value) {
    if (value.is_null()) return std::nullopt;
    return boolean(value);
}

bool boolOrTrue(const Json& value) { return value.is_null() ? true : boolean(value); }

std::optional<double> number(const Json& value) {
    if (value.is_number()) {
        const double v = value.get<double>();
        return std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
    }
    if (!value.is_string()) return std::nullopt;
    const std::string text = value.get<std::string>();
    const char* begin = text.c_str();
    while (*begin == ' ' || *begin == '\t') ++begin;
    if (*begin == '\0') return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(begin, &end);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    if (end == begin || *end != '\0' || !std::isfinite(v)) return std::nullopt;
    return v;
}

double num(const Json& value) { return number(value).value_or(0); }

std::optional<int> intOrNull(const Json& value) {
    if (value.is_number_integer()) {
        if (value.is_number_unsigned()) {
            const auto v = value.get<std::uint64_t>();
            if (v > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return std::nullopt;
            return static_cast<int>(v);
        }
        const auto v = value.get<std::int64_t>();
        if (v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min()) return std::nullopt;
        return static_cast<int>(v);
    }
    if (value.is_number_float()) {
        const double v = std::trunc(value.get<double>());
        if (!std::isfinite(v) || v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min())
            return std::nullopt;
        return static_cast<int>(v);
    }
    if (!value.is_string()) return std::nullopt;
    const std::string text = value.get<std::string>();
    std::size_t i = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
    if (i == text.size()) return std::nullopt;
    for (std::size_t j = i; j < text.size(); ++j)
        if (text[j] < '0' || text[j] > '9') return std::nullopt;
    errno = 0;
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    if (errno == ERANGE || v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min())
        return std::nullopt;
    return static_cast<int>(v);
}

Json map(const Json& value) { return value.is_object() ? value : Json::object(); }

std::vector<Json> mapList(const Json& value) {
    std::vector<Json> out;
    if (!value.is_array()) return out;
    for (const Json& element : value)
        if (element.is_object()) out.push_back(element);
    return out;
}

std::vector<std::string> stringList(const Json& value) {
    std::vector<std::string> out;
    if (!value.is_array()) return out;
    for (const Json& element : value)
        if (!element.is_null()) out.push_back(textForm(element));
    return out;
}

Json unwrap(const Json& body) {
    if (!body.is_object()) return Json::object();
    if (body.size() == 1) {
        auto data = body.find("data");
        if (data != body.end() && data->is_object()) return *data;
    }
    return body;
}

}  // namespace quorvane::vault_json
