#include "app/config/router/records/invites.h"

#include "app/widgets/shared/placeholder_page.h"
#include "app/config/router/route_builders.h"

namespace quorvane {

using namespace platform;

InvitesListPageRoute InvitesListPageRoute::fromState(const RouterState&) { return {}; }

std::string InvitesListPageRoute::location() const { return "/invites"; }

Gtk::Widget* InvitesListPageRoute::build(RouteContext& ctx, const RouterState& s) const {
    return arrivedOrPlaceholder(ctx, s, "InvitesListPage");
}

CreateInvitePageRoute CreateInvitePageRoute::fromState(const RouterState& s) {
    CreateInvitePageRoute r;
    r.contextType = queryText(s, "context-type");
    r.contextId = queryText(s, "context-id");
    return r;
}

std::string CreateInvitePageRoute::location() const {
    return LocationBuilder().path("/invites/create").query("context-type", contextType).query("context-id", contextId).build();
}

Gtk::Widget* CreateInvitePageRoute::build(RouteContext& ctx, const RouterState& s) const {
    return arrivedOrPlaceholder(ctx, s, "CreateInvitePage", {{"contextType", orNone(contextType)}, {"contextId", orNone(contextId)}});
}

AuthedInviteLinkPageRoute AuthedInviteLinkPageRoute::fromState(const RouterState& s) {
    AuthedInviteLinkPageRoute r;
    r.inviteId = pathParam(s, "inviteId");
    return r;
}

std::string AuthedInviteLinkPageRoute::location() const { return LocationBuilder().path("/invite").segment(inviteId).build(); }

Gtk::Widget* AuthedInviteLinkPageRoute::build(RouteContext& ctx, const RouterState& s) const {
    return arrivedOrPlaceholder(ctx, s, "AuthedInviteLinkPage", {{"inviteId", inviteId}});
}

}  // namespace quorvane
