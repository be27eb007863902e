#pragma once
// The refresh every vault write ends with, and the practices the member may
// share the vault with.
#include <vector>

#include "app/models/space/space_model.h"
#include "platform/state/provider_types.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

// Reloads, in order, the credentials, the readiness, every CE year's ledger,
// all CE entries and the home page's this-week rows; each reloads only where
// it is watched.
void invalidateVault(platform::ProviderContainer& container);

// The member's own private-practice spaces, top-level only; empty without a
// member, with no request.
extern const platform::FutureProvider<std::vector<SpaceModel>> credentialPracticeSpacesProvider;

}  // namespace quorvane
