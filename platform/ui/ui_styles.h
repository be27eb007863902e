#pragma once
namespace platform {
// Installs the fallback look of the helpers' own surfaces (scrim, dialog,
// sheet, menu, snackbar) once per screen; themes override it.
void ensureUiStyles();
// Adds `css` under the themes, for the whole screen; false without a screen.
bool addFallbackStyles(const char* css);
// The priority the app's theme installs its sheet at (the toolkit's
// application priority), and the one above it that every feature's sheet
// takes, so a theme put back after a light or dark switch never hides a
// feature's rules.
inline constexpr unsigned kThemeStylePriority = 600;
inline constexpr unsigned kFeatureStylePriority = kThemeStylePriority + 1;
// Adds `css` above the themes, for the whole screen: the one way a feature
// installs its style sheet. False without a screen.
bool addStylesAboveTheme(const char* css);
}  // namespace platform
