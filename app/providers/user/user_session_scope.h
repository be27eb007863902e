#pragma once
// The signed-in member's providers that the session reset invalidates
// whenever the member changes: the member id, the controllers, the lookups
// and selectors, the caches and the visible-users tracker.
#include "app/services/auth/session/session_hooks.h"

namespace quorvane {

void addUserSessionScopedProviders(SessionScopedProviders& into);

}  // namespace quorvane
