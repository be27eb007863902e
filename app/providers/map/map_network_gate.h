#pragma once
// The network map's switch, from the remote flag "map_network".
#include "platform/state/provider_types.h"

namespace quorvane {

class RemoteFlags;

enum class MapGate { pending, on, off };

// The flag, when it is text, trimmed and lower-cased, is "on".
bool mapNetworkAllowed(const RemoteFlags& flags);

// Pending while the flags are fetched (a re-fetch too); then on or off by
// the flag; off when the fetch failed.
extern const platform::Provider<MapGate> mapNetworkGateProvider;
// The gate is on (pending reads as off).
extern const platform::Provider<bool> mapNetworkEnabledProvider;

}  // namespace quorvane
