#pragma once
// Whether the personal files page is available. Off until the files area
// overrides it.
#include "platform/state/provider_types.h"

namespace quorvane {

extern const platform::Provider<bool> filesEnabledProvider;

}  // namespace quorvane
