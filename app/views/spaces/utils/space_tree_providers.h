#pragma once
// The member's spaces and the Discover spaces as trees. The member's list
// and the Discover tree stay 30 s after their last listener; the
// categorized tree and the member's tree are rebuilt from them. A transport
// failure is their error.
#include <optional>
#include <string>
#include <vector>

#include "app/views/spaces/utils/space_tree.h"
#include "platform/state/provider_types.h"

namespace quorvane {

// Writers invalidate it as a whole family.
extern const platform::FutureProviderFamily<std::vector<SpaceModel>, std::string> userSpacesProvider;
extern const platform::FutureProvider<std::vector<SpaceTreeGroup>> discoverSpaceTreeProvider;
extern const platform::FutureProvider<std::vector<CategorySection>> discoverCategorizedSpaceTreeProvider;
// Empty, without a request, while no member is signed in.
extern const platform::FutureProvider<std::vector<SpaceTreeGroup>> mySpaceTreeProvider;

// The space trees a write changes: every member's list and Discover.
void invalidateSpaceTrees(platform::ProviderContainer& container);

}  // namespace quorvane
