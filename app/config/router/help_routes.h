#pragma once
// The route table: the help pages, in both routers, and the anchor they open at.
// The records it builds pages for are in records/help.h.
#include <vector>

#include "app/config/router/records/help.h"
#include "platform/router/route.h"

namespace quorvane {

std::vector<platform::GoRoute> helpRoutes();

}  // namespace quorvane
