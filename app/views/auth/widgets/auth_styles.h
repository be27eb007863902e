#pragma once
// The few looks of the authentication screens that the theme's sheet does
// not carry (the error banner, the page headings), in colours the theme
// defines. Installed once per screen, above the theme.
#include <string>

namespace quorvane {

void ensureAuthStyles();
// Adds `css` to the default screen, above the theme, the first time it is
// asked for under `name`; nothing without a screen.
void installScreenStyleOnce(const std::string& name, const char* css);

}  // namespace quorvane
