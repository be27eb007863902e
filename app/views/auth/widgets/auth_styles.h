#pragma once
// The few looks of the authentication screens that the theme's sheet does
// not carry (the error banner, the page headings), in colours the theme
// defines. Installed once per screen, above the theme.
namespace quorvane {

void ensureAuthStyles();

}  // namespace quorvane
