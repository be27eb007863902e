#include "app/config/di/feature_wiring.h"

#include <gtkmm/button.h>

#include "app/config/quorvane_app/quorvane_app.h"
#include "app/config/router/app_router.h"
#include "app/config/router/records/invites.h"
#include "app/config/router/router_hooks.h"
#include "app/providers/referral_invite/referral_invite_providers.h"
#include "app/views/invites/authed_invite_link_page.h"
#include "app/views/invites/create_invite_page.h"
#include "app/views/invites/invites_list_page.h"
#include "app/views/invites/pending_invite_recovery.h"
#include "app/views/invites/text_invite/text_invite.h"
#include "app/views/admin/admin_scope.h"
#include "app/views/main/account/confirm_sign_out.h"
#include "app/views/profile/providers/profile_seams.h"
#include "app/views/referral_invite/invite_page.h"
#include "app/views/referral_invite/join_page.h"
#include "app/views/referral_invite/staff_queue_page.h"
#include "app/views/referral_invite/vouch_requests_page.h"
#include "app/views/spaces/widgets/space_invites_body.h"
#include "platform/router/route.h"
#include "platform/ui/provider_binding.h"
#include "platform/router/router.h"

namespace quorvane {

// Invitations: the member's list, a new invitation and an invitation link
// on their routes, the banner over every signed-in page, and a space's open invitations get
// their text-message button.
void wireInvites(FeatureWiring& wiring) {
    using platform::RouteContext;
    using platform::RouterState;
    wiring.router.pages[InvitesListPageRoute::kName] = [](RouteContext& ctx, const RouterState&) -> Gtk::Widget* {
        if (!ctx.hasContainer()) return nullptr;
        return Gtk::make_managed<InvitesListPage>(ctx.container());
    };
    wiring.router.pages[CreateInvitePageRoute::kName] = [](RouteContext& ctx, const RouterState& s) -> Gtk::Widget* {
        if (!ctx.hasContainer()) return nullptr;
        const CreateInvitePageRoute route = CreateInvitePageRoute::fromState(s);
        return Gtk::make_managed<CreateInvitePage>(ctx.container(), inviteContextTypeFromJson(route.contextType),
                                                   route.contextId);
    };
    wiring.router.pages[AuthedInviteLinkPageRoute::kName] = [](RouteContext& ctx, const RouterState& s) -> Gtk::Widget* {
        if (!ctx.hasContainer()) return nullptr;
        platform::ProviderContainer* c = &ctx.container();
        AuthedInviteLinkPage::Params params;
        params.inviteId = AuthedInviteLinkPageRoute::fromState(s).inviteId;
        params.signOut = [](Gtk::Widget& context, std::function<void()> done) {
            confirmSignOut(context, std::move(done));
        };
        params.resumeSignedOut = [c](const std::string& location) {
            AppRouter::loginRouterConfig(*c)->go(location);
        };
        return Gtk::make_managed<AuthedInviteLinkPage>(*c, std::move(params));
    };
    wiring.router.pages["join"] = [](RouteContext& ctx, const RouterState& s) -> Gtk::Widget* {
        if (!ctx.hasContainer()) return nullptr;
        return Gtk::make_managed<JoinPage>(ctx.container(), s.queryParameter("r"));
    };
    const auto vouchRequests = [](RouteContext& ctx, const RouterState& s) -> Gtk::Widget* {
        if (!ctx.hasContainer()) return nullptr;
        return Gtk::make_managed<VouchRequestsPage>(ctx.container(), s.queryParameter("t"));
    };
    wiring.router.pages["referral-vouch-requests"] = vouchRequests;
    wiring.router.pages["join-vouch"] = vouchRequests;
    wiring.router.pages["referral-invite"] = [](RouteContext& ctx, const RouterState&) -> Gtk::Widget* {
        if (!ctx.hasContainer()) return nullptr;
        return Gtk::make_managed<InvitePage>(ctx.container());
    };
    wiring.router.pages["referral-leaderboard"] = [](RouteContext& ctx, const RouterState&) -> Gtk::Widget* {
        if (!ctx.hasContainer()) return nullptr;
        return Gtk::make_managed<LeaderboardPage>(ctx.container());
    };
    wiring.layers.pendingInvitationRecovery = [](Gtk::Widget& child, platform::Router& router) -> Gtk::Widget* {
        if (!router.container()) return &child;
        auto* recovery = Gtk::make_managed<PendingInviteRecovery>(*router.container(), child, &router);
        recovery->show();
        return recovery;
    };
    wiring.router.pages["admin-referrals"] = [](RouteContext&, const RouterState&) -> Gtk::Widget* {
        return adminGatedPage("review the referral queue", [](platform::ProviderContainer& c) -> Gtk::Widget* {
            return Gtk::make_managed<StaffQueuePage>(c);
        });
    };
    wiring.overrides.push_back(showReportProfileDialogProvider.overrideWithValue(
        [](Gtk::Widget& context, const std::string& memberId) {
            platform::ProviderContainer* c = platform::ProviderScope::of(context);
            if (c) showReportProfileDialog(context, *c, memberId).ignore();
        }));
    wiring.overrides.push_back(textInviteButtonProvider.overrideWithValue(
        [](platform::ProviderContainer& container, const TextInviteButtonRequest& request) -> Gtk::Widget* {
            return Gtk::make_managed<TextInviteRowButton>(container, request.invite, request.spaceName,
                                                          request.compact);
        }));
}

}  // namespace quorvane
