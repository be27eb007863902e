#include "app/startup/desktop_update.h"

#include <nlohmann/json.hpp>

#include "platform/base/ascii.h"
#include "platform/router/uri.h"

namespace quorvane {

namespace {

using platform::isAsciiSpace;

// Digits at `pos`, at least one; none on overflow.
std::optional<long long> digits(const std::string& s, std::size_t& pos) {
    const std::size_t start = pos;
    long long value = 0;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
        if (value > 100000000000000LL) return std::nullopt;
        value = value * 10 + (s[pos] - '0');
        ++pos;
    }
    if (pos == start) return std::nullopt;
    return value;
}

bool httpsOnHost(const std::string& text, const std::string& host) {
    const platform::Uri uri = platform::Uri::parse(text);
    if (platform::asciiLower(uri.scheme()) != "https" || !uri.hasAuthority()) return false;
    std::string authority = uri.authority();
    if (authority.find('@') != std::string::npos) return false;
    const auto colon = authority.rfind(':');
    if (colon != std::string::npos && authority.find(']') == std::string::npos) authority = authority.substr(0, colon);
    return !authority.empty() && !host.empty() && platform::asciiLower(authority) == platform::asciiLower(host);
}

}  // namespace

std::optional<DesktopVersion> parseVersion(const std::string& text) {
    std::size_t pos = 0;
    while (pos < text.size() && isAsciiSpace(text[pos])) ++pos;
    DesktopVersion v;
    long long* fields[] = {&v.major, &v.minor, &v.patch};
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (pos >= text.size() || text[pos] != '.') return std::nullopt;
            ++pos;
        }
        auto n = digits(text, pos);
        if (!n) return std::nullopt;
        *fields[i] = *n;
    }
    if (pos < text.size() && text[pos] == '+') {
        ++pos;
        auto n = digits(text, pos);
        if (!n) return std::nullopt;
        v.build = *n;
    }
    while (pos < text.size() && isAsciiSpace(text[pos])) ++pos;
    if (pos != text.size()) return std::nullopt;
    return v;
}

int compareVersions(const DesktopVersion& a, const DesktopVersion& b) {
    const long long fa[] = {a.major, a.minor, a.patch, a.build};
    const long long fb[] = {b.major, b.minor, b.patch, b.build};
    for (int i = 0; i < 4; ++i)
        if (fa[i] != fb[i]) return fa[i] < fb[i] ? -1 : 1;
    return 0;
}

std::optional<DesktopUpdateManifest> DesktopUpdateManifest::tryParse(const std::string& body,
                                                                     const std::string& downloadHost) {
    try {
        const auto json = nlohmann::ordered_json::parse(body);
        if (!json.is_object()) return std::nullopt;
        std::optional<std::string> topVersion;
        if (json.contains("version") && json["version"].is_string()) topVersion = json["version"].get<std::string>();
        DesktopUpdateManifest manifest;
        if (json.contains("platforms") && json["platforms"].is_object()) {
            for (const auto& [key, entry] : json["platforms"].items()) {
                if (!entry.is_object() || !entry.contains("url") || !entry["url"].is_string()) continue;
                const std::string url = entry["url"].get<std::string>();
                if (!httpsOnHost(url, downloadHost)) continue;
                std::optional<std::string> version = topVersion;
                if (entry.contains("version") && entry["version"].is_string()) version = entry["version"].get<std::string>();
                if (!version || !parseVersion(*version)) continue;
                manifest.releases[key] = DesktopRelease{*version, url};
            }
        }
        if (manifest.releases.empty()) return std::nullopt;
        if (json.contains("minimumVersion") && json["minimumVersion"].is_string()) {
            const std::string minimum = json["minimumVersion"].get<std::string>();
            if (parseVersion(minimum)) manifest.minimumVersion = minimum;
        }
        return manifest;
    } catch (...) {
        return std::nullopt;
    }
}

DesktopUpdateDecision decideDesktopUpdate(const std::string& runningVersion, const DesktopUpdateManifest& manifest,
                                          const std::string& platformKey) {
    auto release = manifest.releases.find(platformKey);
    if (release == manifest.releases.end()) return {};
    auto running = parseVersion(runningVersion);
    auto offered = parseVersion(release->second.version);
    if (!running || !offered) return {};
    if (manifest.minimumVersion) {
        auto minimum = parseVersion(*manifest.minimumVersion);
        if (minimum && compareVersions(*running, *minimum) < 0)
            return {DesktopUpdateStatus::required, release->second.version, release->second.url};
    }
    if (compareVersions(*running, *offered) >= 0) return {};
    return {DesktopUpdateStatus::available, release->second.version, release->second.url};
}

std::string desktopDisplayVersion(const DesktopUpdateDecision& decision) {
    const std::string v = decision.version.value_or("");
    return v.substr(0, v.find('+'));
}

bool desktopManifestUrlAllowed(const std::string& url) {
    const platform::Uri uri = platform::Uri::parse(url);
    return platform::asciiLower(uri.scheme()) == "https" && uri.hasAuthority() && !uri.authority().empty();
}

}  // namespace quorvane
