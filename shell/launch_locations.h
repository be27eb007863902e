#pragma once
// Which of the program's arguments (or the links the desktop hands it) are
// locations of the application, and the route each one names.
#include <optional>
#include <string>

namespace shell {

// The URL scheme the bundle's desktop entry declares for the application.
inline constexpr const char* kUrlScheme = "quorvane";

// The route location ("/path?query#fragment") named by `text`, or nothing:
// - a route path such as "/case/7?tab=photos";
// - a link of the application's own scheme: "quorvane://case/7",
//   "quorvane:/case/7" or "quorvane:///case/7";
// - an https link on `webHost` (any case, default port only), such as
//   "https://app.quorvane.com/c/x1".
// Anything else (options, files, other hosts and schemes, control
// characters, overlong text) names nothing.
std::optional<std::string> launchLocation(const std::string& text, const std::string& webHost);

}  // namespace shell
