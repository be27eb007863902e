#include "app/utils/signed_url.h"

#include <glib.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <regex>
#include <string_view>

#include "app/config/imaging/imaging_config.h"
#include "platform/base/ascii.h"
#include "platform/http/url.h"
#include "platform/time/clock.h"

namespace quorvane {

namespace {

constexpr std::int64_t kRenewMarginSeconds = 60;

std::string percentDecoded(const std::string& text) {
    std::string plus = text;
    for (char& c : plus)
        if (c == '+') c = ' ';
    gchar* decoded = g_uri_unescape_string(plus.c_str(), nullptr);
    if (!decoded) return plus;
    std::string out = decoded;
    g_free(decoded);
    return out;
}

// Query parameters with their names lower-cased; the first of a name wins.
std::map<std::string, std::string> lowerCasedQuery(const std::string& url) {
    std::map<std::string, std::string> params;
    for (auto& [name, value] : urlQueryParameters(url)) params.emplace(std::move(name), std::move(value));
    return params;
}

std::string trimmedUpper(const std::string& text) {
    return platform::asciiUpper(platform::asciiTrim(text));
}

std::optional<std::int64_t> positiveWholeSeconds(const std::string& text) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || value <= 0) return std::nullopt;
    return value;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> urlQueryParameters(const std::string& url) {
    std::vector<std::pair<std::string, std::string>> params;
    auto q = url.find('?');
    if (q == std::string::npos) return params;
    std::string query = url.substr(q + 1);
    if (auto hash = query.find('#'); hash != std::string::npos) query.resize(hash);
    std::size_t start = 0;
    while (start <= query.size()) {
        std::size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        std::string pair = query.substr(start, end - start);
        if (!pair.empty()) {
            auto eq = pair.find('=');
            std::string name = platform::asciiLower(percentDecoded(pair.substr(0, eq)));
            std::string value = eq == std::string::npos ? "" : percentDecoded(pair.substr(eq + 1));
            params.emplace_back(std::move(name), std::move(value));
        }
        start = end + 1;
    }
    return params;
}

namespace {

// Whether a query parameter's name reads "x-goog-signature" (decoded, in any
// case), looked for without decoding the whole query: a feed asks this of
// every photo address it binds.
bool carriesSignature(const std::string& url) {
    static constexpr std::string_view kName = "x-goog-signature";
    const auto q = url.find('?');
    if (q == std::string::npos) return false;
    const std::string_view all(url);
    const std::size_t end = std::min(all.find('#', q + 1), all.size());
    std::size_t start = q + 1;
    while (start <= end) {
        const std::size_t stop = std::min(all.find('&', start), end);
        std::string_view name = all.substr(start, stop - start);
        name = name.substr(0, name.find('='));
        if (name.find_first_of("%+") != std::string_view::npos) {
            if (platform::asciiLower(percentDecoded(std::string(name))) == kName) return true;
        } else if (name.size() == kName.size() && platform::asciiLower(name) == kName) {
            return true;
        }
        start = stop + 1;
    }
    return false;
}

}  // namespace

bool isGcsSignedUrl(const std::string& url, const ImagingConfig& config) {
    return carriesSignature(url) && isTrustedStorageUrl(url, config);
}

bool isGcsSignedUrl(const std::string& url, const std::string& storageHost) {
    ImagingConfig config = imagingConfig();
    config.storageHost = storageHost;
    return isGcsSignedUrl(url, config);
}

bool isGcsSignedUrl(const std::string& url) { return isGcsSignedUrl(url, imagingConfig()); }

std::optional<platform::DateTime> signedUrlExpiry(const std::string& url, const std::string& storageHost) {
    if (!isGcsSignedUrl(url, storageHost)) return std::nullopt;
    const auto params = lowerCasedQuery(url);
    auto date = params.find("x-goog-date");
    auto expires = params.find("x-goog-expires");
    if (date == params.end() || expires == params.end()) return std::nullopt;

    std::string when = trimmedUpper(date->second);
    static const std::regex compact(R"(^(\d{4})(\d{2})(\d{2})T(\d{2})(\d{2})(\d{2})Z$)");
    std::smatch m;
    if (std::regex_match(when, m, compact))
        when = m[1].str() + "-" + m[2].str() + "-" + m[3].str() + "T" + m[4].str() + ":" + m[5].str() + ":" +
               m[6].str() + "Z";
    auto signedAt = platform::DateTime::parse(when);
    if (!signedAt) return std::nullopt;
    auto lifetime = positiveWholeSeconds(expires->second);
    if (!lifetime) return std::nullopt;
    return signedAt->toUtc().add(std::chrono::seconds(*lifetime));
}

std::optional<platform::DateTime> signedUrlExpiry(const std::string& url) {
    return signedUrlExpiry(url, imagingConfig().storageHost);
}

bool isSignedUrlExpired(const std::string& url, const platform::Clock& clock, const std::string& storageHost) {
    auto expiry = signedUrlExpiry(url, storageHost);
    if (!expiry) return false;
    const platform::DateTime renewBy = clock.now().add(std::chrono::seconds(kRenewMarginSeconds));
    return !expiry->isAfter(renewBy);
}

bool isSignedUrlExpired(const std::string& url, const platform::Clock& clock) {
    return isSignedUrlExpired(url, clock, imagingConfig().storageHost);
}

bool isSignedUrlExpired(const std::string& url) { return isSignedUrlExpired(url, platform::Clock::system()); }

}  // namespace quorvane
