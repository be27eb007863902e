#pragma once
// The GTK style sheet of a theme, generated from its scheme, tokens, type
// scale and component settings. Every scheme role and token is also defined
// as a named colour ("primary", "on_surface", "app_success", ...), so code
// that draws with cairo reads the same colours from a widget's style.
#include <string>

namespace quorvane {

struct ThemeData;

// "onSurfaceVariant" -> "on_surface_variant".
std::string cssColorName(const std::string& camelCase);
std::string themeCss(const ThemeData& theme);

}  // namespace quorvane
