#include "app/config/router/notifications_routes.h"

#include "app/config/router/placeholder_page.h"
#include "app/config/router/route_builders.h"

namespace quorvane {

using namespace platform;

NotificationsPageRoute NotificationsPageRoute::fromState(const RouterState&) { return {}; }

std::string NotificationsPageRoute::location() const { return "/notifications"; }

Gtk::Widget* NotificationsPageRoute::build(RouteContext&, const RouterState&) const {
    return placeholderPage("NotificationsPage");
}

}  // namespace quorvane
