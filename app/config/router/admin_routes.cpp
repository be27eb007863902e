#include "app/config/router/records/admin.h"

#include "app/widgets/shared/placeholder_page.h"
#include "app/config/router/route_builders.h"
#include "app/config/router/router_hooks.h"

namespace quorvane {

using namespace platform;

AdminDashboardPageRoute AdminDashboardPageRoute::fromState(const RouterState&) { return {}; }

std::string AdminDashboardPageRoute::location() const { return "/admin"; }

Gtk::Widget* AdminDashboardPageRoute::build(RouteContext& ctx, const RouterState& s) const {
    return arrivedOrPlaceholder(ctx, s, "AdminDashboardPage");
}

SpaceListManagementPageRoute SpaceListManagementPageRoute::fromState(const RouterState&) { return {}; }

std::string SpaceListManagementPageRoute::location() const { return "/admin/spaces"; }

Gtk::Widget* SpaceListManagementPageRoute::build(RouteContext& ctx, const RouterState& s) const {
    return arrivedOrPlaceholder(ctx, s, "SpaceListManagementPage");
}

SpaceAnalyticsPageRoute SpaceAnalyticsPageRoute::fromState(const RouterState&) { return {}; }

std::string SpaceAnalyticsPageRoute::location() const { return "/admin/spaces/analytics"; }

Gtk::Widget* SpaceAnalyticsPageRoute::build(RouteContext& ctx, const RouterState& s) const {
    return arrivedOrPlaceholder(ctx, s, "SpaceAnalyticsPage");
}

AdminSpaceDetailPageRoute AdminSpaceDetailPageRoute::fromState(const RouterState& s) {
    AdminSpaceDetailPageRoute r;
    r.spaceId = pathParam(s, "spaceId");
    r.tab = queryText(s, "tab");
    return r;
}

std::string AdminSpaceDetailPageRoute::location() const {
    return LocationBuilder().path("/admin/spaces").segment(spaceId).query("tab", tab).build();
}

Gtk::Widget* AdminSpaceDetailPageRoute::build(RouteContext& ctx, const RouterState& s) const {
    return arrivedOrPlaceholder(ctx, s, "AdminSpaceDetailPage", {{"spaceId", spaceId}, {"tab", orNone(tab)}});
}

UserListManagementPageRoute UserListManagementPageRoute::fromState(const RouterState&) { return {}; }

std::string UserListManagementPageRoute::location() const { return "/admin/users"; }

Gtk::Widget* UserListManagementPageRoute::build(RouteContext& ctx, const RouterState& s) const {
    return arrivedOrPlaceholder(ctx, s, "UserListManagementPage");
}

UserInvitationPageRoute UserInvitationPageRoute::fromState(const RouterState&) { return {}; }

std::string UserInvitationPageRoute::location() const { return "/admin/users/invite"; }

Gtk::Widget* UserInvitationPageRoute::build(RouteContext& ctx, const RouterState& s) const {
    return arrivedOrPlaceholder(ctx, s, "UserInvitationPage");
}

UserAnalyticsPageRoute UserAnalyticsPageRoute::fromState(const RouterState&) { return {}; }

std::string UserAnalyticsPageRoute::location() const { return "/admin/users/analytics"; }

Gtk::Widget* UserAnalyticsPageRoute::build(RouteContext& ctx, const RouterState& s) const {
    return arrivedOrPlaceholder(ctx, s, "UserAnalyticsPage");
}

AdminManagementPageRoute AdminManagementPageRoute::fromState(const RouterState&) { return {}; }

std::string AdminManagementPageRoute::location() const { return "/admin/users/admins"; }

Gtk::Widget* AdminManagementPageRoute::build(RouteContext& ctx, const RouterState& s) const {
    return arrivedOrPlaceholder(ctx, s, "AdminManagementPage");
}

WaitlistManagementPageRoute WaitlistManagementPageRoute::fromState(const RouterState&) { return {}; }

std::string WaitlistManagementPageRoute::location() const { return "/admin/waitlist"; }

Gtk::Widget* WaitlistManagementPageRoute::build(RouteContext& ctx, const RouterState& s) const {
    return arrivedOrPlaceholder(ctx, s, "WaitlistManagementPage");
}

WaitlistApplicationDetailsPageRoute WaitlistApplicationDetailsPageRoute::fromState(const RouterState& s) {
    WaitlistApplicationDetailsPageRoute r;
    r.applicationId = pathParam(s, "applicationId");
    return r;
}

std::string WaitlistApplicationDetailsPageRoute::location() const {
    return LocationBuilder().path("/admin/waitlist/application").segment(applicationId).build();
}

Gtk::Widget* WaitlistApplicationDetailsPageRoute::build(RouteContext& ctx, const RouterState& s) const {
    return arrivedOrPlaceholder(ctx, s, "WaitlistApplicationDetailsPage", {{"applicationId", applicationId}});
}

EmailTemplatesPageRoute EmailTemplatesPageRoute::fromState(const RouterState&) { return {}; }

std::string EmailTemplatesPageRoute::location() const { return "/admin/emails/templates"; }

Gtk::Widget* EmailTemplatesPageRoute::build(RouteContext& ctx, const RouterState& s) const {
    return arrivedOrPlaceholder(ctx, s, "EmailTemplatesPage");
}

EmailTemplateEditorPageRoute EmailTemplateEditorPageRoute::fromState(const RouterState& s) {
    EmailTemplateEditorPageRoute r;
    r.templateId = pathParam(s, "templateId");
    return r;
}

std::string EmailTemplateEditorPageRoute::location() const {
    return LocationBuilder().path("/admin/emails/templates").segment(templateId).build();
}

Gtk::Widget* EmailTemplateEditorPageRoute::build(RouteContext& ctx, const RouterState& s) const {
    return arrivedOrPlaceholder(ctx, s, "EmailTemplateEditorPage", {{"templateId", templateId}});
}

Future<bool> EmailTemplateEditorPageRoute::onExit(RouteContext& ctx, const RouterState& s) const {
    return routerHooksOf(ctx)->confirmRouteExit(ctx, s);
}

}  // namespace quorvane
