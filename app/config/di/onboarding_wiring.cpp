#include "app/config/di/feature_wiring.h"

#include "app/config/router/onboarding_routes.h"
#include "app/config/router/records/onboarding.h"
#include "app/config/router/router_hooks.h"
#include "app/views/auth/activate/activate_account_page.h"
#include "app/views/main/main_page.h"
#include "app/views/onboarding/about_you/about_you_home.h"
#include "app/views/onboarding/about_you/about_you_launch.h"
#include "app/views/onboarding/about_you/about_you_page.h"
#include "app/views/onboarding/onboard_page.h"
#include "app/views/onboarding/pms_handoff_link.h"
#include "app/views/onboarding/post_signup/post_signup_store.h"
#include "app/views/onboarding/post_signup/post_signup_tour_page.h"
#include "app/views/onboarding/post_signup/post_signup_welcome_page.h"
#include "platform/prefs/preferences.h"

namespace quorvane {

namespace {

// The new member's welcome (with nothing known of the sign-up), then the
// about-you questions.
platform::Future<void> markActivatedMemberPending(platform::Preferences& prefs, std::string userId) {
    platform::Future<void> welcome = PostSignupStore::markPending(prefs, userId, PostSignupRecord{});
    co_await std::move(welcome);
    platform::Future<void> aboutYou = PostSignupStore::markAboutYouPending(prefs, userId);
    co_await std::move(aboutYou);
}

}  // namespace

void wireOnboarding(FeatureWiring& wiring) {
    wiring.router.pages[OnboardingRouteNames::onboard] = buildOnboardPage;
    wiring.router.welcomePending = [](platform::Preferences& prefs) { return PostSignupStore::welcomePending(prefs); };
    wiring.router.pages["about-you"] = buildAboutYouPage;
    wiring.router.pages["rebuilt"] = buildReengagePage;
    // Every hand-off, also the feed's card and the place step's link, records the tap.
    wiring.overrides.push_back(pmsHandoffOpenProvider.overrideWith([](platform::Ref ref) {
        platform::ProviderContainer* container = &ref.container();
        return std::function<void(PmsHandoffReason)>(
            [container](PmsHandoffReason reason) { openPmsHandoff(*container, reason); });
    }));
    wiring.router.aboutYouLaunchDue = [](platform::RouteContext& ctx, platform::Preferences& prefs) {
        return aboutYouLaunchDueNow(ctx.container(), prefs);
    };
    // The about-you card takes the top of the home page while it is offered;
    // the banner there before (the profile photo's) shows otherwise.
    HomeSlotBuilder below = wiring.mainPageSlots.homeTopBanner;
    wiring.mainPageSlots.homeTopBanner = [below] { return Gtk::make_managed<HomeTopBanner>(below); };
    ActivationHooks activation;
    activation.markPostSignupPending = [](platform::Preferences& prefs, const std::string& userId) {
        return markActivatedMemberPending(prefs, userId);
    };
    wiring.overrides.push_back(activationHooksProvider.overrideWithValue(std::move(activation)));
    wiring.router.pages[PostSignupRouteNames::welcome] = buildPostSignupWelcomePage;
    wiring.router.pages[PostSignupRouteNames::tour] = buildPostSignupTourPage;
    // The tour gate sits inside the notification primer's gate around the home view.
    MainViewGate outer = wiring.mainPageSlots.mainViewGate;
    wiring.mainPageSlots.mainViewGate = [outer](Gtk::Widget& child, platform::ProviderContainer* container) -> Gtk::Widget* {
        Gtk::Widget* gated = container ? Gtk::make_managed<PostSignupTourGate>(child, *container) : &child;
        return outer ? outer(*gated, container) : gated;
    };
}

}  // namespace quorvane
