#include "app/config/router/ce_routes.h"

#include "app/config/router/route_builders.h"

namespace quorvane {

using namespace platform;

std::vector<GoRoute> ceOfferingRoutes() {
    auto space = [](const RouterState& s) { return PageArguments{{"spaceId", routeParam(s, "spaceId")}}; };
    return {placeholderRoute(
        "/spaces/:spaceId/ce-offerings", "space-ce-offerings", "CeOfferingsPage", space,
        {placeholderRoute("new", "space-ce-offering-new", "CeOfferingFormPage", space),
         placeholderRoute(":offeringId", "space-ce-offering", "CeOfferingDetailPage", [](const RouterState& s) {
             return PageArguments{{"spaceId", routeParam(s, "spaceId")}, {"offeringId", routeParam(s, "offeringId")}};
         })})};
}

}  // namespace quorvane
