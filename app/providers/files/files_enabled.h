#pragma once
// Whether the personal files page is available. Off until the files area
// overrides it.
#include "platform/state/providers.h"

namespace quorvane {

extern const platform::Provider<bool> filesEnabledProvider;

}  // namespace quorvane
