#pragma once
// Calibration: the member's rounds, a round, its grades and report, and a
// school's new rounds and exemplars.
#include <vector>

#include "platform/router/route.h"

namespace quorvane {

std::vector<platform::GoRoute> calibrationRoutes();

}  // namespace quorvane
