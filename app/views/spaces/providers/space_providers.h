#pragma once
// The read side of spaces: the viewer's space list (and one space of it by
// id), one space, its members, its subspaces and its join requests, and
// the Discover selection. Nothing here refreshes by itself; the writes
// invalidate what they changed.
#include <string>
#include <vector>

#include "app/models/space/enriched_space_member.h"
#include "app/models/space/space_join_request_model.h"
#include "app/models/space/space_model.h"
#include "app/providers/spaces/space_by_id.h"
#include "app/providers/spaces/spaces_data_provider.h"
#include "platform/state/provider_types.h"

namespace quorvane {

// How long the per-space lists stay after their last listener.
inline constexpr std::chrono::seconds kSpaceMembersKeptFor{300};
inline constexpr std::chrono::seconds kSpaceSubspacesKeptFor{300};
inline constexpr std::chrono::seconds kSpaceJoinRequestsKeptFor{120};

// Disposed when unwatched; the repository's failure is the error.
extern const platform::FutureProviderFamily<SpaceModel, std::string> spaceDetailProvider;
extern const platform::FutureProviderFamily<std::vector<EnrichedSpaceMember>, std::string> spaceDetailMembersProvider;
extern const platform::FutureProviderFamily<std::vector<SpaceModel>, std::string> spaceSubspacesProvider;
extern const platform::FutureProviderFamily<std::vector<SpaceJoinRequestModel>, std::string> spaceJoinRequestsProvider;
// The listed, non-personal spaces of the viewer's list; empty while it
// loads or has failed.
extern const platform::Provider<std::vector<SpaceModel>> discoverSpacesProvider;

}  // namespace quorvane
