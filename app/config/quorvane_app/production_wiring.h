#pragma once
// Puts the areas that have arrived into the root's seams: the pages the
// routers build, what the routers read of the session (the signed-in member
// and the latch-aware member id) and the session services the root keeps
// alive. The start-up calls it before mounting the root; calling it again
// puts the same things in place.
#include "platform/state/provider_container.h"

namespace quorvane {

void wireArrivedAreas();

// Links in rendered text: those on the product's own web base that name a
// member, a case or people go into the app, the rest to the desktop's browser.
platform::ProviderOverride linkOpenerOverride();

}  // namespace quorvane
