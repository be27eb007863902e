#include "app/providers/map/map_network_gate.h"

#include "app/api/grpc_remote_flags.h"
#include "platform/state/providers.h"

namespace quorvane {

bool mapNetworkAllowed(const RemoteFlags& flags) { return flags.switchOn("map_network"); }

const platform::Provider<MapGate> mapNetworkGateProvider("mapNetworkGateProvider", [](platform::Ref ref) {
    const auto& flags = ref.watch(grpcRemoteFlagsProvider);
    // A map held while the flags are fetched again may be another member's.
    if (flags.isLoading()) return MapGate::pending;
    if (flags.hasError()) return MapGate::off;
    if (const RemoteFlags* map = flags.valueOrNull()) return mapNetworkAllowed(*map) ? MapGate::on : MapGate::off;
    return MapGate::pending;
});

const platform::Provider<bool> mapNetworkEnabledProvider("mapNetworkEnabledProvider", [](platform::Ref ref) {
    return ref.watch(mapNetworkGateProvider) == MapGate::on;
});

}  // namespace quorvane
