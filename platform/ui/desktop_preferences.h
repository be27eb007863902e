#pragma once
// The desktop's reduced-motion setting (GTK's animations switch) and its
// dark-style preference, as providers that update when the desktop changes
// (the portal's SettingChanged signal, GTK's theme name).
#include "platform/state/provider_types.h"

namespace platform {

// True when the desktop asks for reduced motion (animations switched off).
bool reducedMotionNow();
// True when the desktop prefers a dark style: the colour scheme that the
// desktop portal's Settings interface publishes under
// org.freedesktop.appearance where a portal answers on the session bus, else
// GTK's own settings (the dark-variant switch as found at start, or a theme
// whose name ends in "-dark").
bool darkPreferenceNow();
// Asks the portal (once per process; without a session bus nothing is
// asked). darkPreferenceProvider does it when first read.
void startDesktopAppearance();
// True once a portal answered with a colour scheme.
bool desktopPortalAnswered();

extern const Provider<bool> reducedMotionProvider;
extern const Provider<bool> darkPreferenceProvider;

}  // namespace platform
