#include "app/views/feed/providers/feed_thumb_tiers.h"

#include "app/api/grpc_remote_flags.h"
#include "platform/state/providers.h"

namespace quorvane {

bool feedThumbTiersAllowed(const RemoteFlags& flags) { return flags.switchOn("feed_thumb_tiers"); }

const platform::Provider<bool> feedThumbTiersEnabledProvider("feedThumbTiersEnabledProvider", [](platform::Ref ref) {
    const auto flags = ref.watch(grpcRemoteFlagsProvider);
    if (flags.isLoading() || flags.hasError()) return false;
    const RemoteFlags* loaded = flags.valueOrNull();
    return loaded != nullptr && feedThumbTiersAllowed(*loaded);
});

}  // namespace quorvane
