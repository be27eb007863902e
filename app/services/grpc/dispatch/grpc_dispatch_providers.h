#pragma once
// The container's dispatcher and call observer. Both live as long as the
// container.
#include <memory>

#include "app/services/grpc/dispatch/grpc_stats_observer.h"
#include "app/services/grpc/dispatch/rest_fallback.h"
#include "platform/state/provider_types.h"

namespace quorvane {

// The GrpcStatsObserver: area modes from the remote flags, reports through the
// product events client (read each time it sends), following the
// application lifecycle when a binding exists.
extern const platform::Provider<std::shared_ptr<GrpcCallObserver>> grpcCallObserverProvider;

// The RestFallback: area modes and the gRPC endpoint read from the container
// at each call, recording through the call observer.
extern const platform::Provider<std::shared_ptr<RestFallback>> restFallbackProvider;

}  // namespace quorvane
