#pragma once
// Jobs: browsing, the member's own, a new one, one job and its editor.
#include <vector>

#include "platform/router/route.h"

namespace quorvane {

std::vector<platform::GoRoute> jobsRoutes();

}  // namespace quorvane
