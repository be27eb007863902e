#include "app/config/router/drop_routes.h"

#include "app/config/router/route_builders.h"

namespace quorvane {

using namespace platform;

std::vector<GoRoute> dropRoutes() {
    return {placeholderRoute("/drop/review", "drop-review", "DropReviewPage", [](const RouterState& s) {
        return PageArguments{{"batch", queryOrNone(s, "batch")}, {"reviewArgs", "DropReviewArgs(0 items)"}};
    })};
}

}  // namespace quorvane
