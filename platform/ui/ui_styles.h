#pragma once
namespace platform {
// Installs the fallback look of the helpers' own surfaces (scrim, dialog,
// sheet, menu, snackbar) once per screen; themes override it.
void ensureUiStyles();
// Adds `css` under the themes, for the whole screen; false without a screen.
bool addFallbackStyles(const char* css);
}  // namespace platform
