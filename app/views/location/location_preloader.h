#pragma once
// Keeps the location controller watched, so the member's locations load
// early, once a session is established and the start-up work is released.
#include <variant>

#include "platform/state/provider_types.h"

namespace quorvane {

extern const platform::Provider<std::monostate> locationPreloaderProvider;

}  // namespace quorvane
