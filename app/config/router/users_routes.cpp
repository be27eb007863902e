#include "app/config/router/records/users.h"

#include "app/config/router/app_router.h"
#include "app/widgets/shared/placeholder_page.h"
#include "app/config/router/route_builders.h"
#include "app/config/router/router_hooks.h"
#include "platform/async/best_effort.h"

namespace quorvane {

using namespace platform;

PersonalProfilePageRoute PersonalProfilePageRoute::fromState(const RouterState&) { return {}; }

std::string PersonalProfilePageRoute::location() const { return "/account"; }

Gtk::Widget* PersonalProfilePageRoute::build(RouteContext& ctx, const RouterState& s) const {
    if (Gtk::Widget* built = arrivedPage(ctx, s, kName)) return inPageShell(ctx, built, PageShellOptions{true, "", ""});
    return placeholderPage("ProfilePage", inShell(true, {{"memberId", "(own profile)"}}));
}

Future<std::optional<std::string>> PersonalProfilePageRoute::redirect(RouteContext& ctx, const RouterState& s) const {
    if (s.path() != "/account") return noRedirect();  // not for the child routes
    // Any failure leaves the location as it is.
    std::optional<std::string> own;
    platform::bestEffort("own profile redirect",
                         [&] { own = AppRouter::ownProfileLocation(routerHooksOf(ctx)->currentMember(ctx)); });
    if (own && *own != "/account") return redirectTo(*own);
    return noRedirect();
}

ProfileSettingsPageRoute ProfileSettingsPageRoute::fromState(const RouterState& s) {
    ProfileSettingsPageRoute r;
    r.initialTabIndex = queryInt(s, "initial-tab-index");
    return r;
}

std::string ProfileSettingsPageRoute::location() const {
    return LocationBuilder().path("/account/settings").query("initial-tab-index", initialTabIndex).build();
}

Gtk::Widget* ProfileSettingsPageRoute::build(RouteContext& ctx, const RouterState& s) const {
    if (Gtk::Widget* built = arrivedPage(ctx, s, kName)) return built;
    return placeholderPage("ProfileSettingsPage", {{"initialTabIndex", std::to_string(initialTabIndex.value_or(0))}});
}

Future<std::optional<std::string>> ProfileSettingsPageRoute::redirect(RouteContext&, const RouterState&) const {
    return initialTabIndex.value_or(0) >= 5 ? redirectTo("/settings") : noRedirect();
}

OrganizationMembershipsPageRoute OrganizationMembershipsPageRoute::fromState(const RouterState&) { return {}; }

std::string OrganizationMembershipsPageRoute::location() const { return "/account/organizations"; }

Gtk::Widget* OrganizationMembershipsPageRoute::build(RouteContext& ctx, const RouterState& s) const {
    return arrivedOrPlaceholder(ctx, s, "OrganizationMembershipsPage");
}

PublicProfilePageRoute PublicProfilePageRoute::fromState(const RouterState& s) {
    PublicProfilePageRoute r;
    r.uid = pathParam(s, "uid");
    return r;
}

std::string PublicProfilePageRoute::location() const { return LocationBuilder().path("/public-profile").segment(uid).build(); }

Gtk::Widget* PublicProfilePageRoute::build(RouteContext& ctx, const RouterState& s) const {
    Gtk::Widget* built = arrivedPage(ctx, s, kName);
    if (!built) built = placeholderPage("ProfilePage", {{"memberId", uid}});
    return inPageShell(ctx, built, PageShellOptions{true, "", ""});
}

ColleaguesPageRoute ColleaguesPageRoute::fromState(const RouterState&) { return {}; }

std::string ColleaguesPageRoute::location() const { return "/colleagues"; }

Gtk::Widget* ColleaguesPageRoute::build(RouteContext& ctx, const RouterState& s) const {
    if (Gtk::Widget* built = arrivedPage(ctx, s, kName)) return inPageShell(ctx, built, PageShellOptions{true, "", ""});
    return placeholderPage("ColleaguesPage", inShell(true, {}));
}

MyProgressPageRoute MyProgressPageRoute::fromState(const RouterState&) { return {}; }

std::string MyProgressPageRoute::location() const { return "/me/progress"; }

Gtk::Widget* MyProgressPageRoute::build(RouteContext& ctx, const RouterState& s) const {
    return arrivedOrPlaceholder(ctx, s, "MyProgressPage");
}

}  // namespace quorvane
