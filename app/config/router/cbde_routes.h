#pragma once
// The route table: the dean's pages of a dental school: the cohort, its competency
// The records it builds pages for are in records/cbde.h.
#include <vector>

#include "app/config/router/records/cbde.h"
#include "platform/router/route.h"

namespace quorvane {

std::vector<platform::GoRoute> cbdeDeanRoutes();

}  // namespace quorvane
