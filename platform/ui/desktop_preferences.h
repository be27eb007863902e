#pragma once
// The desktop's reduced-motion setting (GTK's animations switch) and its
// dark-style preference, as providers that update when the desktop changes.
#include "platform/state/providers.h"

namespace platform {

// True when the desktop asks for reduced motion (animations switched off).
bool reducedMotionNow();
// True when the desktop prefers a dark style: the portal's colour scheme
// where one answers, else GTK's own dark-theme settings.
bool darkPreferenceNow();

extern const Provider<bool> reducedMotionProvider;
extern const Provider<bool> darkPreferenceProvider;

}  // namespace platform
