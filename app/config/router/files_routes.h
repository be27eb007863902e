#pragma once
// The member's files.
#include <vector>

#include "platform/router/route.h"

namespace quorvane {

std::vector<platform::GoRoute> filesRoutes();

}  // namespace quorvane
