#pragma once
// Attaches the REST sender to the process-wide digest-click reporter while
// the root keeps it (a member is signed in), and detaches it when disposed.
#include <variant>

#include "platform/state/provider_types.h"

namespace quorvane {

extern const platform::Provider<std::monostate> digestClickWiringProvider;

}  // namespace quorvane
