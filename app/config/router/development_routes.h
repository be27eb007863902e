#pragma once
// The route table: the design system's gallery, and the pages that show widgets still
// The records it builds pages for are in records/development.h.
#include <vector>

#include "app/config/router/records/development.h"
#include "platform/router/route.h"

namespace quorvane {

std::vector<platform::GoRoute> designSystemRoutes();

}  // namespace quorvane
