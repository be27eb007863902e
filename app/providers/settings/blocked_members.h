#pragma once
// The members the signed-in member blocked. The wiring fills the provider
// from the privacy controls; it is the one source of the blocked state for
// the block menu and the settings rows.
#include <vector>

#include "app/models/privacy/privacy_records.h"
#include "platform/state/provider_types.h"

namespace quorvane {

extern const platform::FutureProvider<std::vector<BlockedMember>> blockedMembersProvider;

}  // namespace quorvane
