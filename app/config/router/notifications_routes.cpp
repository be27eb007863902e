#include "app/config/router/records/notifications.h"

#include "app/widgets/shared/placeholder_page.h"
#include "app/config/router/route_builders.h"

namespace quorvane {

using namespace platform;

NotificationsPageRoute NotificationsPageRoute::fromState(const RouterState&) { return {}; }

std::string NotificationsPageRoute::location() const { return "/notifications"; }

Gtk::Widget* NotificationsPageRoute::build(RouteContext&, const RouterState&) const {
    return placeholderPage("NotificationsPage");
}

}  // namespace quorvane
