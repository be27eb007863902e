#pragma once
// Whether lists of photos ask for the thumbnail tier: the remote flag
// "feed_thumb_tiers" is "on" (trimmed, any case) once the flags are loaded.
#include "platform/state/provider_types.h"

namespace quorvane {

class RemoteFlags;

bool feedThumbTiersAllowed(const RemoteFlags& flags);
// False while the flags load and after their fetch failed.
extern const platform::Provider<bool> feedThumbTiersEnabledProvider;

}  // namespace quorvane
