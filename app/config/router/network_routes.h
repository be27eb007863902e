#pragma once
// The route table: the people roster and the query it shows.
// The records it builds pages for are in records/network.h.
#include <vector>

#include "app/config/router/records/network.h"
#include "platform/router/route.h"

namespace quorvane {

std::vector<platform::GoRoute> networkRoutes();

}  // namespace quorvane
