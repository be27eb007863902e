#include "app/config/di/feature_wiring.h"

#include "app/config/router/records/settings.h"
#include "app/config/router/records/users.h"
#include "app/config/router/route_builders.h"
#include "app/config/router/router_hooks.h"
#include "app/providers/settings/blocked_members.h"
#include "app/providers/settings/privacy_choices.h"
#include "app/repositories/privacy/privacy_controls_repository.h"
#include "app/views/profile/view/profile_page.h"
#include "app/views/profile/view/profile_settings_page.h"
#include "app/views/profile/widgets/career_tab_content.h"
#include "platform/router/route.h"
#include "platform/state/providers.h"

namespace quorvane {

// The profile page on the own and the public profile routes, the
// edit-profile and settings page; the member's block list and privacy
// choices from the server.
void wireProfile(FeatureWiring& wiring) {
    using platform::RouteContext;
    using platform::RouterState;
    wiring.overrides.push_back(blockedMembersProvider.overrideWith(loadBlockedMembers));
    wiring.overrides.push_back(privacyChoicesProvider.overrideWith(loadPrivacyChoices));
    auto& pages = wiring.router.pages;
    pages[PersonalProfilePageRoute::kName] = [](RouteContext& ctx, const RouterState&) -> Gtk::Widget* {
        if (!ctx.hasContainer()) return nullptr;
        return Gtk::make_managed<ProfilePage>(ctx.container(), std::nullopt);
    };
    pages[PublicProfilePageRoute::kName] = [](RouteContext& ctx, const RouterState& s) -> Gtk::Widget* {
        if (!ctx.hasContainer()) return nullptr;
        return Gtk::make_managed<ProfilePage>(ctx.container(), routeParam(s, "uid"));
    };
    // The edit-profile page; "/settings" builds it with the account settings only.
    pages[ProfileSettingsPageRoute::kName] = [](RouteContext& ctx, const RouterState& s) -> Gtk::Widget* {
        if (!ctx.hasContainer()) return nullptr;
        return Gtk::make_managed<ProfileSettingsPage>(ctx.container(),
                                                      ProfileSettingsPageRoute::fromState(s).initialTabIndex.value_or(0));
    };
    pages[SettingsPageRoute::kName] = [](RouteContext& ctx, const RouterState&) -> Gtk::Widget* {
        if (!ctx.hasContainer()) return nullptr;
        return Gtk::make_managed<ProfileSettingsPage>(ctx.container(), 5);
    };
    ProfileSettingsPage::setCareerTabBuilder([](platform::ProviderContainer& container, const CareerTabInputs& in) {
        return Gtk::make_managed<CareerTabContent>(container, in.member, in.npiValidationResult, in.onImportFromNpi);
    });
}

}  // namespace quorvane
