#pragma once
// The route table: the roadmap and the changelog that opens on it.
// The records it builds pages for are in records/roadmap.h.
#include <vector>

#include "app/config/router/records/roadmap.h"
#include "platform/router/route.h"

namespace quorvane {

// The roadmap of the signed-out router.
std::vector<platform::GoRoute> publicRoadmapRoutes();
// "/changelog" opens the roadmap at its changelog.
std::vector<platform::GoRoute> changelogRoutes();

}  // namespace quorvane
