#pragma once
namespace platform {
// Installs the fallback look of the helpers' own surfaces (scrim, dialog,
// sheet, menu, snackbar) once per screen; themes override it.
void ensureUiStyles();
}  // namespace platform
