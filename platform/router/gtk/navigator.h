#pragma once
// The widget that shows a router's page stack: every page of the stack is
// kept (with its state) and only the top one is visible. A page whose key
// stays across a navigation is kept; when its arguments change (another
// query) it is told through RoutePageUpdates, or built again when it does not
// implement it. A new key gets a freshly built page. Escape and Alt+Left, when nothing inside took them,
// act as Back through the router's back dispatcher.
#include <memory>

#include "platform/router/router.h"

namespace Gtk {
class Widget;
}

namespace platform {

// A page widget that wants to hear a new state of its own page (the same
// page key reached again, e.g. with another query).
class RoutePageUpdates {
public:
    virtual ~RoutePageUpdates() = default;
    virtual void routeStateChanged(const RouterState& state) = 0;
};

// Creates the navigator (a managed widget) and starts the router when it was
// not started yet.
Gtk::Widget* createNavigator(std::shared_ptr<Router> router);

// The router of the nearest enclosing navigator, or null.
Router* routerOf(Gtk::Widget& widget);
// The state of the page the widget is on, or null outside a navigator. Valid
// until the page's next state.
const RouterState* routeStateOf(Gtk::Widget& widget);

// Runs one Back action on the navigator, as Escape would; true when handled.
bool navigatorBack(Gtk::Widget& navigator);

}  // namespace platform
