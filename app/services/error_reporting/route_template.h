#pragma once
// Locations and request paths are reported only as a pattern written in the
// code: a route the router declares ("/profile/:handle") or the template of
// an endpoint builder ("/spaces/:spaceId/join"). Concrete paths carry ids,
// handles built from a person's names, short links and activation tokens, and
// no rule about their shape can tell those apart from fixed words, so a path
// that is an instance of no known pattern is reported as "<unmatched>".
//
// Hosts: only the API host and the error-reporting host keep their name.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

inline constexpr const char* kUnmatchedRoute = "<unmatched>";
inline constexpr const char* kRedactedHost = "<host>";

// Adds patterns written in the code: a router's declared routes, the
// templates of the endpoint builders.
void addRoutePatterns(const std::vector<std::string>& patterns);
// Forgets the patterns added; for tests.
void resetRoutePatterns();

// The known pattern the path (without query or fragment) is an instance of; a
// known pattern is an instance of itself. When several fit, the one with the
// most fixed segments.
std::optional<std::string> knownRoutePattern(std::string_view path);

// The path of a location, path or URL (scheme, host, query and fragment left
// out) as its known pattern, or "<unmatched>". Nothing when the text is not a
// path or URL.
std::optional<std::string> routeTemplateOf(std::string_view pathOrUrl);

// "scheme://host" with the host kept only when it is the API host or the
// error-reporting host ("<host>" otherwise), followed by the path's template.
// Nothing when the text is not an http or https URL.
std::optional<std::string> urlTemplateOf(std::string_view url);

// The host of an http(s) URL, lower-cased, without user and port; empty when
// the text is not one.
std::string hostOfUrl(std::string_view url);
// The hosts that keep their name; both are set when reporting starts.
void setApiHost(const std::string& host);
void setErrorReportingHost(const std::string& host);
bool isReportedHost(std::string_view host);

}  // namespace quorvane
