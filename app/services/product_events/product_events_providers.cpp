#include "app/services/product_events/product_events_providers.h"

#include "app/api/grpc_remote_flags.h"
#include "app/api/vexo_instance.h"
#include "platform/state/providers.h"

namespace quorvane {

ProductEventsSwitch productEventsSwitchOf(const platform::AsyncValue<RemoteFlags>& flags) {
    if (flags.isLoading()) return ProductEventsSwitch::unknown;
    if (flags.hasError()) return ProductEventsSwitch::off;
    if (const RemoteFlags* map = flags.valueOrNull())
        return resolveProductEventsEnabled(*map) ? ProductEventsSwitch::on : ProductEventsSwitch::off;
    return ProductEventsSwitch::unknown;
}

const platform::Provider<std::shared_ptr<ProductEventsClient>> productEventsClientProvider(
    "productEventsClientProvider",
    [](platform::Ref ref) {
        auto client = std::make_shared<ProductEventsClient>(
            ref.read(vexoInstanceProvider(std::nullopt)), [ref]() {
                // A client that outlived its container sends nothing more.
                if (!ref.mounted()) return ProductEventsSwitch::off;
                return productEventsSwitchOf(ref.read(grpcRemoteFlagsProvider));
            });
        ref.onDispose([client] { client->dispose(); });
        return client;
    },
    platform::Lifetime::kept);

}  // namespace quorvane
