#include "app/services/realtime/realtime_polling_gate.h"

#include "platform/state/providers.h"

namespace quorvane {

const platform::Provider<std::shared_ptr<RealtimePollingGate>> realtimePollingGateProvider(
    "realtimePollingGateProvider",
    [](platform::Ref ref) -> std::shared_ptr<RealtimePollingGate> {
        return std::make_shared<ServiceRealtimePollingGate>(ref.watch(simplifiedPollingServiceProvider));
    },
    platform::Lifetime::kept);

RealtimePollingGate::~RealtimePollingGate() = default;

}  // namespace quorvane
