#pragma once
// The network map's switch, from the remote flag "map_network".
#include "platform/state/provider_types.h"

namespace quorvane {

enum class MapGate { pending, on, off };

// On when the flag, trimmed and lower-cased, is "on"; off for anything else
// or when the flag map failed to load; pending while it loads.
extern const platform::Provider<MapGate> mapNetworkGateProvider;
// The gate is on (pending reads as off).
extern const platform::Provider<bool> mapNetworkEnabledProvider;

}  // namespace quorvane
