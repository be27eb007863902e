#pragma once
// The review of files dropped on the window.
#include <vector>

#include "platform/router/route.h"

namespace quorvane {

std::vector<platform::GoRoute> dropRoutes();

}  // namespace quorvane
