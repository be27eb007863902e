#pragma once
// A provider's current value read once, without subscribing to changes.
#include "platform/state/provider.h"

namespace quorvane {

template <class P>
auto readProvider(platform::ProviderContainer& container, const P& provider) -> typename P::ReadType {
    return platform::read(container, provider);
}

}  // namespace quorvane
