#include "app/config/router/records/notifications.h"

#include "app/widgets/shared/placeholder_page.h"
#include "app/config/router/route_builders.h"
#include "app/config/router/router_hooks.h"

namespace quorvane {

using namespace platform;

NotificationsPageRoute NotificationsPageRoute::fromState(const RouterState&) { return {}; }

std::string NotificationsPageRoute::location() const { return "/notifications"; }

Gtk::Widget* NotificationsPageRoute::build(RouteContext& ctx, const RouterState& s) const {
    if (Gtk::Widget* page = arrivedPage(ctx, s, kName)) return page;
    return placeholderPage("NotificationsPage");
}

}  // namespace quorvane
