#include "app/config/router/roadmap_routes.h"

#include "app/config/router/records/feature_locations.h"
#include "app/widgets/shared/placeholder_page.h"
#include "app/config/router/route_builders.h"
#include "app/config/router/router_hooks.h"

namespace quorvane {

using namespace platform;

RoadmapPageRoute RoadmapPageRoute::fromState(const RouterState&) { return {}; }

std::string RoadmapPageRoute::location() const { return "/roadmap"; }

Gtk::Widget* RoadmapPageRoute::build(RouteContext& ctx, const RouterState& s) const {
    Gtk::Widget* page = arrivedPage(ctx, s, kName);
    return inPageShell(ctx, page ? page : placeholderPage("RoadmapPage", {{"section", orNone(queryText(s, "section"))}}),
                       PageShellOptions{false, "", FeatureLocations::roadmap()});
}

std::vector<GoRoute> publicRoadmapRoutes() {
    return {placeholderRoute("/roadmap", RoadmapRouteNames::publicRoadmap, "RoadmapPage",
                             [](const RouterState& s) { return PageArguments{{"section", queryOrNone(s, "section")}}; })};
}

std::vector<GoRoute> changelogRoutes() {
    GoRoute g;
    g.path = "/changelog";
    g.name = RoadmapRouteNames::changelog;
    g.redirect = [](RouteContext&, const RouterState&) { return redirectTo("/roadmap?section=changelog"); };
    return {g};
}

}  // namespace quorvane
