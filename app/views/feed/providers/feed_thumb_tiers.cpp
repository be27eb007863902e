#include "app/views/feed/providers/feed_thumb_tiers.h"

#include "app/api/grpc_remote_flags.h"
#include "platform/state/providers.h"

namespace quorvane {

const platform::Provider<bool> feedThumbTiersEnabledProvider("feedThumbTiersEnabledProvider", [](platform::Ref ref) {
    const auto flags = ref.watch(grpcRemoteFlagsProvider);
    const RemoteFlags* loaded = flags.valueOrNull();
    return loaded != nullptr && loaded->switchOn("feed_thumb_tiers");
});

}  // namespace quorvane
