#pragma once
// The grading queue.
#include <vector>

#include "platform/router/route.h"

namespace quorvane {

std::vector<platform::GoRoute> gradingRoutes();

}  // namespace quorvane
