#pragma once
// What every typed route record declares: how it is read from the router's
// state, its location and its page. Each record also names its route
// (`kName`), which the tree and the page registered for it both use.
#include <string>

#include "platform/router/typed_route.h"

namespace quorvane {

using platform::RouteContext;
using platform::RouterState;

#define QV_ROUTE_COMMON(Name)                                          \
    static Name fromState(const RouterState& state);                   \
    std::string location() const override;                             \
    Gtk::Widget* build(RouteContext& ctx, const RouterState& state) const

}  // namespace quorvane
