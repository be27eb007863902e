#include "app/services/grpc/transport/grpc_channel_warmup_provider.h"

#include "app/api/grpc_remote_flags.h"
#include "app/api/vexo_instance.h"
#include "app/services/auth/session/session_state.h"
#include "app/services/grpc/contract/grpc_channel_warmup.h"
#include "app/services/grpc/transport/grpc_channels.h"
#include "platform/state/providers.h"

namespace quorvane {

const platform::Provider<bool> grpcAnyAreaOnProvider(
    "grpcAnyAreaOnProvider",
    [](platform::Ref ref) {
        bool anyOn = false;
        // Every area is watched, so a change of any of them is heard.
        for (GrpcArea area : allGrpcAreas())
            if (ref.watch(grpcModeProvider(area)) == GrpcMode::on) anyOn = true;
        // While the flags are fetched again every area reads off for a
        // moment; the answer stays that of the map being replaced, so a
        // re-fetch with the same areas on is no new switch-on.
        const auto& flags = ref.watch(grpcRemoteFlagsProvider);
        if (!anyOn && flags.isLoading() && flags.hasValue() && !flags.hasError()) {
            const std::string defaultMode = ref.read(apiConfigProvider).defaultGrpcMode;
            for (GrpcArea area : allGrpcAreas())
                if (resolveGrpcMode(area, *flags.valueOrNull(), defaultMode) == GrpcMode::on) anyOn = true;
        }
        return anyOn;
    },
    platform::Lifetime::kept);

const platform::Provider<bool> grpcChannelWarmupProvider(
    "grpcChannelWarmupProvider",
    [](platform::Ref ref) {
        if (ref.watch(getAuthStatusProvider) != AuthStatus::authenticated) return false;
        if (!ref.watch(grpcAnyAreaOnProvider)) return false;
        warmGrpcChannel(ref.read(grpcChannelsProvider)).ignore();
        return true;
    },
    platform::Lifetime::kept);

platform::Future<void> warmGrpcChannel(std::shared_ptr<GrpcChannels> channels) {
    if (!channels) return platform::makeReadyFuture();
    CallMetadata metadata = channels->defaultMetadata();
    return warmGrpcChannel(
        true, true, [channels]() { return channels->channel(); }, metadata);
}

}  // namespace quorvane
