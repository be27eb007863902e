#include "platform/base/ascii.h"
#include "platform/http/url.h"

#include <arpa/inet.h>
#include <glib.h>
#include <netinet/in.h>

namespace platform {

std::string encodeUriComponent(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (g_ascii_isalnum(c) || c == '-' || c == '_' || c == '.' || c == '!' || c == '~' || c == '*' || c == '\'' ||
            c == '(' || c == ')') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

namespace {
bool startsWithNoCase(std::string_view s, const char* prefix) {
    for (std::size_t i = 0; prefix[i]; ++i)
        if (i >= s.size() || g_ascii_tolower(s[i]) != prefix[i]) return false;
    return true;
}
}  // namespace

std::string joinUrl(const std::string& baseUrl, const std::string& path) {
    if (startsWithNoCase(path, "http://") || startsWithNoCase(path, "https://")) return path;
    if (path.empty()) return baseUrl;
    if (baseUrl.empty()) return path;
    bool baseSlash = baseUrl.back() == '/';
    bool pathSlash = path.front() == '/';
    const std::string_view rest = baseSlash && pathSlash ? std::string_view(path).substr(1) : std::string_view(path);
    const bool slash = !baseSlash && !pathSlash && path.front() != '?';
    // Built in one buffer of its final size (every request's address is).
    std::string url;
    url.reserve(baseUrl.size() + (slash ? 1 : 0) + rest.size());
    url.append(baseUrl);
    if (slash) url += '/';
    url.append(rest);
    return url;
}

namespace {
std::string_view pathOf(std::string_view uri) {
    std::size_t start = 0;
    auto scheme = uri.find("://");
    if (scheme != std::string_view::npos) {
        start = uri.find_first_of("/?#", scheme + 3);
        if (start == std::string_view::npos) return {};
    }
    return uri.substr(start, uri.find_first_of("?#", start) - start);
}
}  // namespace

std::string uriPath(const std::string& uri) { return std::string(pathOf(uri)); }

std::string_view joinedUriPath(const std::string& baseUrl, const std::string& path, std::string& scratch) {
    if (startsWithNoCase(path, "http://") || startsWithNoCase(path, "https://")) return pathOf(path);
    // A base of a scheme and host only, at most a slash after them: the
    // joined address's path is the request's own.
    const auto scheme = baseUrl.find("://");
    const auto own = scheme == std::string::npos ? std::string::npos : baseUrl.find_first_of("/?#", scheme + 3);
    const bool bare = scheme != std::string::npos &&
                      (own == std::string::npos || (baseUrl[own] == '/' && own + 1 == baseUrl.size()));
    if (bare && !path.empty() && path.front() == '/') return pathOf(std::string_view(path));
    scratch = joinUrl(baseUrl, path);
    return pathOf(scratch);
}

std::optional<UriOrigin> uriOrigin(const std::string& uri) {
    GError* error = nullptr;
    GUri* parsed = g_uri_parse(uri.c_str(), G_URI_FLAGS_NONE, &error);
    if (!parsed) {
        if (error) g_error_free(error);
        return std::nullopt;
    }
    std::optional<UriOrigin> out;
    const char* scheme = g_uri_get_scheme(parsed);
    const char* host = g_uri_get_host(parsed);
    if (scheme && host && *host) {
        UriOrigin o;
        o.scheme = asciiLower(scheme);
        o.host = asciiLower(host);
        int port = g_uri_get_port(parsed);
        if (o.scheme == "https" || o.scheme == "http") {
            o.port = port > 0 ? port : (o.scheme == "https" ? 443 : 80);
            out = o;
        }
    }
    g_uri_unref(parsed);
    return out;
}

bool isLoopbackLiteral(const std::string& host) {
    std::string literal = host;
    if (literal.size() > 2 && literal.front() == '[' && literal.back() == ']')
        literal = literal.substr(1, literal.size() - 2);
    // Only what the resolver would take as an address literal, written out
    // in full: "127.1" or "127.0.0.1.example" are host names.
    in_addr v4{};
    if (inet_pton(AF_INET, literal.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, literal.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
    return false;
}

bool isLoopbackHost(const std::string& host) { return host == "localhost" || isLoopbackLiteral(host); }

}  // namespace platform
