#include "app/api/realtime_auth.h"

#include "app/api/vexo_instance.h"
#include "platform/state/providers.h"

namespace quorvane {

RealtimeAuth realtimeAuth(RealtimeAuthSources sources) {
    RealtimeAuth auth;
    auto bearer = sources.currentBearer;
    auth.token = [bearer]() -> std::optional<std::string> { return bearer ? bearer() : std::nullopt; };
    auto service = sources.tokenRefreshService;
    auth.refresh = [service]() -> platform::Future<bool> {
        if (!service) return platform::makeReadyFuture(false);
        auto refresher = service();
        if (!refresher.refreshThroughOutage) return platform::makeReadyFuture(false);
        return refresher.refreshThroughOutage();
    };
    auth.refreshUnavailable = [service]() {
        if (!service) return false;
        auto refresher = service();
        return refresher.lastFailureUnavailable && refresher.lastFailureUnavailable();
    };
    return auth;
}

const platform::Provider<RealtimeAuth> realtimeAuthProvider(
    "realtimeAuthProvider",
    [](platform::Ref ref) {
        std::shared_ptr<const RestSessionHooks> hooks = ref.read(restSessionHooksProvider);
        RealtimeAuthSources sources;
        sources.currentBearer = hooks->currentBearer;
        sources.tokenRefreshService = [hooks] {
            return RealtimeAuthSources::Refresher{hooks->refreshThroughOutage, hooks->lastRefreshFailureUnavailable};
        };
        return realtimeAuth(std::move(sources));
    },
    platform::Lifetime::kept);

}  // namespace quorvane
