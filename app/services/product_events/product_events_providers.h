#pragma once
// The one product events client of the container.
#include <memory>

#include "app/services/product_events/product_events_client.h"
#include "platform/state/provider_types.h"

namespace quorvane {

// The enabled switch of the client from the remote flag map: unknown while
// the map loads (or loads again), off when it failed, else its
// "product_events" switch.
ProductEventsSwitch productEventsSwitchOf(const platform::AsyncValue<RemoteFlags>& flags);

// Kept: built with the API client, an empty queue and a resolver that reads
// the remote flags each time it is asked; disposed with the provider.
extern const platform::Provider<std::shared_ptr<ProductEventsClient>> productEventsClientProvider;

}  // namespace quorvane
