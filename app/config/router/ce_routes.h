#pragma once
// The continuing-education offerings of a space.
#include <vector>

#include "platform/router/route.h"

namespace quorvane {

std::vector<platform::GoRoute> ceOfferingRoutes();

}  // namespace quorvane
