#include "app/config/router/records/auth.h"

#include "app/widgets/shared/placeholder_page.h"
#include "app/config/router/route_builders.h"
#include "app/config/router/router_hooks.h"

namespace quorvane {

using namespace platform;

AuthedPasswordResetPageRoute AuthedPasswordResetPageRoute::fromState(const RouterState& s) {
    AuthedPasswordResetPageRoute r;
    r.correspondenceId = pathParam(s, "correspondenceId");
    return r;
}

std::string AuthedPasswordResetPageRoute::location() const {
    return LocationBuilder().path("/reset-password").segment(correspondenceId).build();
}

Gtk::Widget* AuthedPasswordResetPageRoute::build(RouteContext& ctx, const RouterState& s) const {
    if (Gtk::Widget* page = arrivedPage(ctx, s, kName)) return page;
    return placeholderPage("EmailPasswordResetPage", {{"correspondenceId", correspondenceId}, {"openedSignedIn", "true"}});
}

ChangePasswordPageRoute ChangePasswordPageRoute::fromState(const RouterState&) { return {}; }

std::string ChangePasswordPageRoute::location() const { return "/password"; }

Gtk::Widget* ChangePasswordPageRoute::build(RouteContext& ctx, const RouterState& s) const {
    if (Gtk::Widget* page = arrivedPage(ctx, s, kName)) return page;
    return placeholderPage("ResetPassScreen");
}

std::string LoginPageRoute::location() const { return "/login"; }

ActivateAccountPageRoute ActivateAccountPageRoute::fromState(const RouterState& s) {
    ActivateAccountPageRoute r;
    r.token = pathParam(s, "token");
    return r;
}

std::string ActivateAccountPageRoute::location() const { return LocationBuilder().path("/activate").segment(token).build(); }

Gtk::Widget* ActivateAccountPageRoute::build(RouteContext& ctx, const RouterState& s) const {
    if (Gtk::Widget* page = arrivedPage(ctx, s, kName)) return page;
    return placeholderPage("ActivateAccountPage", {{"token", token}, {"openedSignedIn", "true"}});
}

}  // namespace quorvane
