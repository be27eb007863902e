#include "app/config/di/feature_wiring.h"

#include "app/services/realtime/realtime_connection_manager.h"
#include "app/config/quorvane_app/session_services.h"
#include "app/services/grpc/transport/grpc_channel_warmup_provider.h"

namespace quorvane {

void wireTransport(FeatureWiring& wiring) {
    provideSessionService(wiring.sessionServices, "grpcChannelWarmupProvider", grpcChannelWarmupProvider);
    provideSessionService(wiring.sessionServices, "realtimeConnectionManagerProvider",
                          realtimeConnectionManagerProvider);
}

}  // namespace quorvane
