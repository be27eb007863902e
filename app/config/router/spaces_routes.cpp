#include "app/config/router/records/spaces.h"

#include "app/widgets/shared/placeholder_page.h"
#include "app/config/router/route_builders.h"

namespace quorvane {

using namespace platform;

CreateSpacePageRoute CreateSpacePageRoute::fromState(const RouterState&) { return {}; }

std::string CreateSpacePageRoute::location() const { return "/create-space"; }

Gtk::Widget* CreateSpacePageRoute::build(RouteContext& ctx, const RouterState& s) const {
    return arrivedOrPlaceholder(ctx, s, "CreateSpacePage");
}

SpaceDetailPageRoute SpaceDetailPageRoute::fromState(const RouterState& s) {
    SpaceDetailPageRoute r;
    r.spaceId = pathParam(s, "spaceId");
    return r;
}

std::string SpaceDetailPageRoute::location() const { return LocationBuilder().path("/space").segment(spaceId).build(); }

Gtk::Widget* SpaceDetailPageRoute::build(RouteContext& ctx, const RouterState& s) const {
    return arrivedOrPlaceholder(ctx, s, "SpaceDetailView", {{"spaceId", spaceId}});
}

SpacePostFeedPageRoute SpacePostFeedPageRoute::fromState(const RouterState& s) {
    SpacePostFeedPageRoute r;
    r.spaceId = pathParam(s, "spaceId");
    return r;
}

std::string SpacePostFeedPageRoute::location() const {
    return LocationBuilder().path("/space").segment(spaceId).path("/feed").build();
}

Gtk::Widget* SpacePostFeedPageRoute::build(RouteContext& ctx, const RouterState& s) const {
    return arrivedOrPlaceholder(ctx, s, "SpacePostFeed", {{"spaceId", spaceId}});
}

StudentPortfolioPageRoute StudentPortfolioPageRoute::fromState(const RouterState& s) {
    StudentPortfolioPageRoute r;
    r.spaceId = pathParam(s, "spaceId");
    r.studentId = pathParam(s, "studentId");
    return r;
}

std::string StudentPortfolioPageRoute::location() const {
    return LocationBuilder().path("/space").segment(spaceId).path("/students").segment(studentId).build();
}

Gtk::Widget* StudentPortfolioPageRoute::build(RouteContext& ctx, const RouterState& s) const {
    return arrivedOrPlaceholder(ctx, s, "StudentPortfolioPage", {{"spaceId", spaceId}, {"studentId", studentId}});
}

}  // namespace quorvane
