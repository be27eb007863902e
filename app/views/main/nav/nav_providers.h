#pragma once
// The navigation context of the signed-in member and the entries it gives,
// both kept for the life of the container and recomputed when an input
// changes.
#include <vector>

#include "app/views/main/nav/nav_model.h"
#include "platform/state/provider_types.h"

namespace quorvane {

extern const platform::Provider<NavContext> navContextProvider;
extern const platform::Provider<std::vector<NavEntry>> navEntriesProvider;

}  // namespace quorvane
