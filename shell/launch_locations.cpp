#include "shell/launch_locations.h"

#include <glib.h>

#include <cstring>

namespace shell {

namespace {

// Longer than any link the product sends; a longer text is not one of ours.
constexpr std::size_t kMaxLocationLength = 4096;

bool startsWithNoCase(const std::string& text, const char* prefix) {
    return g_ascii_strncasecmp(text.c_str(), prefix, std::strlen(prefix)) == 0;
}

// Printable ASCII only: a route location keeps any other byte percent-encoded.
bool plainText(const std::string& text) {
    for (unsigned char c : text)
        if (c <= 0x20 || c >= 0x7f || c == '\\') return false;
    return true;
}

// A path that the router can take: rooted, not a network path ("//host").
std::optional<std::string> routePath(std::string path) {
    if (path.empty()) path = "/";
    if (path[0] == '?' || path[0] == '#') path = "/" + path;
    if (path[0] != '/' || (path.size() > 1 && path[1] == '/')) return std::nullopt;
    return path;
}

}  // namespace

std::optional<std::string> launchLocation(const std::string& text, const std::string& webHost) {
    if (text.empty() || text.size() > kMaxLocationLength || !plainText(text)) return std::nullopt;
    if (text[0] == '/') return routePath(text);

    const std::string scheme = std::string(kUrlScheme) + ":";
    if (startsWithNoCase(text, scheme.c_str())) {
        std::string rest = text.substr(scheme.size());
        // "quorvane://case/7": the first segment stands where a host would.
        if (rest.rfind("///", 0) == 0) rest.erase(0, 2);
        else if (rest.rfind("//", 0) == 0) rest.erase(0, 1);
        return routePath(rest);
    }

    if (webHost.empty() || !startsWithNoCase(text, "https://")) return std::nullopt;
    std::string rest = text.substr(std::strlen("https://"));
    const std::size_t end = rest.find_first_of("/?#");
    std::string authority = rest.substr(0, end);
    if (authority.size() > 4 && g_ascii_strcasecmp(authority.c_str() + authority.size() - 4, ":443") == 0)
        authority.resize(authority.size() - 4);
    // No user part, no other port: only the host itself.
    if (g_ascii_strcasecmp(authority.c_str(), webHost.c_str()) != 0) return std::nullopt;
    return routePath(end == std::string::npos ? std::string() : rest.substr(end));
}

}  // namespace shell
