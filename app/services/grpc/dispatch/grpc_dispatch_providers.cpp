#include "app/services/grpc/dispatch/grpc_dispatch_providers.h"

#include <nlohmann/json.hpp>

#include "app/api/grpc_remote_flags.h"
#include "app/api/rest_session_hooks.h"
#include "app/api/vexo_instance.h"
#include "app/config/root/app_version.h"
#include "app/flavors.h"
#include "app/services/grpc/transport/grpc_endpoint_resolver.h"
#include "app/services/product_events/app_lifecycle_source.h"
#include "app/services/product_events/product_events_providers.h"
#include "platform/state/providers.h"

namespace quorvane {

const platform::Provider<std::shared_ptr<GrpcCallObserver>> grpcCallObserverProvider(
    "grpcCallObserverProvider",
    [](platform::Ref ref) -> std::shared_ptr<GrpcCallObserver> {
        GrpcStatsObserver::Settings settings;
        // The flag mode, not the endpoint-dependent read mode. An observer
        // that outlived its container measures nothing.
        settings.modeReader = [ref](GrpcArea area) {
            return ref.mounted() ? ref.read(grpcModeProvider(area)) : GrpcMode::off;
        };
        settings.eventSink = [ref](const std::string& name, const nlohmann::ordered_json& props) {
            if (!ref.mounted()) return;
            if (auto client = ref.read(productEventsClientProvider)) client->track(name, props);
        };
        settings.sendNow = [ref]() {
            if (!ref.mounted()) return;
            if (auto client = ref.read(productEventsClientProvider)) client->flush().ignore();
        };
        settings.appVersion = []() { return AppVersion::text().value_or("unknown"); };
        settings.flavor = []() { return F::name(); };
        auto observer = std::make_shared<GrpcStatsObserver>(ref.container().loop(), std::move(settings));

        platform::StreamSubscription lifecycle;
        if (auto source = ref.read(appLifecycleSourceProvider)) {
            std::weak_ptr<GrpcStatsObserver> weak = observer;
            lifecycle = source->changes().listen([weak](const platform::AppLifecycleState& state) {
                if (auto o = weak.lock()) o->didChangeAppLifecycleState(state);
            });
        }
        ref.onDispose([observer, lifecycle]() mutable {
            lifecycle.cancel();
            observer->dispose();
        });
        return observer;
    },
    platform::Lifetime::kept);

const platform::Provider<std::shared_ptr<RestFallback>> restFallbackProvider(
    "restFallbackProvider",
    [](platform::Ref ref) {
        // Read at each call, so a changed flag applies to the next call; a
        // dispatcher that outlived its container runs REST only.
        std::shared_ptr<const RestSessionHooks> hooks = ref.read(restSessionHooksProvider);
        return std::make_shared<RestFallback>(
            [ref](GrpcArea area) { return ref.mounted() ? ref.read(grpcModeProvider(area)) : GrpcMode::off; },
            ref.watch(grpcCallObserverProvider),
            [ref]() { return ref.mounted() && ref.read(grpcEndpointsProvider).count(GrpcService::api) > 0; },
            hooks ? hooks->sessionGeneration : SessionGenerationReader{});
    },
    platform::Lifetime::kept);

}  // namespace quorvane
