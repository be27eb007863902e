#pragma once
// URL pieces the HTTP layer and its users share.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Percent-encodes every byte except letters, digits and - _ . ! ~ * ' ( ),
// so a space becomes %20 and a slash %2F.
std::string encodeUriComponent(const std::string& text);

// Joins a base URL and a path with exactly one slash; an absolute http(s)
// path is returned unchanged.
std::string joinUrl(const std::string& baseUrl, const std::string& path);

// The path of a URL (without query and fragment); "" when it has none.
std::string uriPath(const std::string& uri);
// uriPath(joinUrl(baseUrl, path)), read in place where it can be (a base
// URL without a path of its own, an absolute path): every request asks it.
// `scratch` holds the joined address otherwise.
std::string_view joinedUriPath(const std::string& baseUrl, const std::string& path, std::string& scratch);

struct UriOrigin {
    std::string scheme;  // lower case
    std::string host;    // lower case, IPv6 without brackets
    int port = 0;        // explicit, or the scheme's default
    bool operator==(const UriOrigin&) const = default;
};
// Scheme, host and port of an absolute http(s) URL; none when it is not one.
std::optional<UriOrigin> uriOrigin(const std::string& uri);
// True for the address literals of 127.0.0.0/8 and ::1 (also bracketed),
// written out in full; never for a name.
bool isLoopbackLiteral(const std::string& host);
// A loopback literal or "localhost".
bool isLoopbackHost(const std::string& host);

}  // namespace platform
