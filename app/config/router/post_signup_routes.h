#pragma once
// The welcome after signing up and its tour.
#include <vector>

#include "platform/router/route.h"

namespace quorvane {

std::vector<platform::GoRoute> postSignupRoutes();

}  // namespace quorvane
