#include "app/config/di/feature_wiring.h"

#include "app/config/router/records/users.h"
#include "app/config/router/route_builders.h"
#include "app/config/router/router_hooks.h"
#include "app/views/discover/discover_page.h"
#include "app/views/main/main_page.h"
#include "app/views/network/network_discovery_prompt_card.h"
#include "app/views/network/network_roster_page.h"
#include "app/views/network/shared_training_line.h"
#include "app/views/profile/providers/profile_seams.h"
#include "app/views/public_links/handle_profile_page.h"
#include "app/views/public_links/short_case_link_page.h"
#include "platform/router/route.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"

namespace quorvane {

// The public links on both routers: "/@<handle>" (and its encoded at sign)
// and "/c/<short id>", each page told whether a member is signed in; the
// network roster at "/people"; the profile's shared-training line and discovery prompt; the colleagues tab's Discover page.
void wirePeople(FeatureWiring& wiring) {
    using platform::RouteContext;
    using platform::RouterState;
    auto& pages = wiring.router.pages;
    const std::pair<const char*, bool> handleRoutes[] = {{"handle-profile", true},
                                                         {"handle-profile-encoded", true},
                                                         {"public-handle-profile", false},
                                                         {"public-handle-profile-encoded", false}};
    for (const auto& [name, signedIn] : handleRoutes) {
        pages[name] = [signedIn = signedIn](RouteContext& ctx, const RouterState& s) -> Gtk::Widget* {
            if (!ctx.hasContainer()) return nullptr;
            return Gtk::make_managed<HandleProfilePage>(ctx.container(), routeParam(s, "handle"), signedIn);
        };
    }
    for (const auto& [name, signedIn] : {std::pair<const char*, bool>{"short-case-link", true},
                                         std::pair<const char*, bool>{"public-short-case-link", false}}) {
        pages[name] = [signedIn = signedIn](RouteContext& ctx, const RouterState& s) -> Gtk::Widget* {
            if (!ctx.hasContainer()) return nullptr;
            return Gtk::make_managed<ShortCaseLinkPage>(ctx.container(), routeParam(s, "shortId"), signedIn,
                                                        s.queryParameter("r"));
        };
    }
    // "/people" with no query that forms a list shows the broken-link message.
    pages["network-roster"] = [](RouteContext& ctx, const RouterState& s) -> Gtk::Widget* {
        if (!ctx.hasContainer()) return nullptr;
        return Gtk::make_managed<NetworkRosterPage>(ctx.container(),
                                                    NetworkQuery::fromQueryParameters(s.uri.queryParameters()));
    };
    // The profile shows the line only when the viewer shares training with the member.
    wiring.overrides.push_back(sharedTrainingLineProvider.overrideWithValue(
        SharedTrainingLineBuilder([](const UserModel& viewer, const UserModel& member) -> Gtk::Widget* {
            if (!SharedTraining::between(member, viewer)) return nullptr;
            return Gtk::make_managed<SharedTrainingLine>(member, viewer);
        })));
    // The member's own profile invites them to be listed.
    wiring.overrides.push_back(networkDiscoveryPromptCardProvider.overrideWithValue(NetworkDiscoveryPromptCardBuilder(
        [](platform::ProviderContainer& container, const UserModel& viewer) -> Gtk::Widget* {
            return Gtk::make_managed<NetworkDiscoveryPromptCard>(container, viewer);
        })));
    wiring.mainPageSlots.discoverTabPage = [](platform::ProviderContainer* container,
                                              bool showHeader) -> Gtk::Widget* {
        if (!container) return nullptr;
        return Gtk::make_managed<DiscoverPage>(*container, showHeader);
    };
    pages[ColleaguesPageRoute::kName] = [](RouteContext& ctx, const RouterState&) -> Gtk::Widget* {
        if (!ctx.hasContainer()) return nullptr;
        return Gtk::make_managed<ColleaguesPage>(ctx.container());
    };
}

}  // namespace quorvane
