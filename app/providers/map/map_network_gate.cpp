#include "app/providers/map/map_network_gate.h"

#include "app/api/grpc_remote_flags.h"
#include "platform/state/providers.h"

namespace quorvane {

const platform::Provider<MapGate> mapNetworkGateProvider("mapNetworkGateProvider", [](platform::Ref ref) {
    const auto& flags = ref.watch(grpcRemoteFlagsProvider);
    if (flags.hasError()) return MapGate::off;
    // A map held while it is fetched again still counts.
    if (const RemoteFlags* map = flags.valueOrNull()) return map->switchOn("map_network") ? MapGate::on : MapGate::off;
    return MapGate::pending;
});

const platform::Provider<bool> mapNetworkEnabledProvider("mapNetworkEnabledProvider", [](platform::Ref ref) {
    return ref.watch(mapNetworkGateProvider) == MapGate::on;
});

}  // namespace quorvane
