#pragma once
// The about-you questions, also as the re-engagement after a long absence.
#include <vector>

#include "platform/router/route.h"

namespace quorvane {

std::vector<platform::GoRoute> aboutYouRoutes();

}  // namespace quorvane
