#pragma once
// The session's seams of the REST clients and of the remote flags, installed
// at the root of the state container by the start-up.
#include <memory>
#include <vector>

#include "platform/state/provider_types.h"

namespace quorvane {

struct RestSessionHooks;

// Credentials and refresh from the credential store; the session end and
// generation from the session code; diagnostics, app version and the
// start-up counter from their services.
std::shared_ptr<const RestSessionHooks> makeRestSessionHooks(platform::ProviderContainer& container);

// Overrides of restSessionHooksProvider and remoteFlagsSessionStateProvider.
std::vector<platform::ProviderOverride> sessionRootOverrides();

}  // namespace quorvane
