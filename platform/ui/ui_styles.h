#pragma once
namespace platform {
// Installs the fallback look of the helpers' own surfaces (scrim, dialog,
// sheet, menu, snackbar) once per screen; themes override it.
void ensureUiStyles();
// Adds `css` under the themes, for the whole screen; false without a screen.
bool addFallbackStyles(const char* css);
// Adds `css` above the themes, where a theme's own rules would hide it.
bool addStylesAboveTheme(const char* css);
}  // namespace platform
