#pragma once
// What the session reset invalidates of spaces: the administrator check and
// the member's rights in each space.
#include "app/services/auth/session/session_hooks.h"

namespace quorvane {

void addSpaceSessionScopedProviders(SessionScopedProviders& into);

}  // namespace quorvane
