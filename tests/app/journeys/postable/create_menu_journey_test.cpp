// Both Create buttons as a member meets them: the application built and
// wired as the start-up does, in a real window, against the local backend.
// The demo member signs in through the login page; Create in the desktop
// top bar, and "+" in the narrow app bar, go straight to the create-case
// page (the menu has one option) and say so to error reporting; with the
// profile-photo prompt declined nothing opens. An image-comment link
// without its comment offers the case.
#include "tests/app/config/quorvane_app/app_journey.h"

#include "app/config/quorvane_app/production_wiring.h"
#include "app/config/quorvane_app/quorvane_app.h"
#include "app/config/quorvane_app/session_services.h"
#include "app/config/router/app_router.h"
#include "app/core/buses/app_buses.h"
#include "app/providers/user/profile_photo_requirement.h"
#include "app/views/auth/login/login_page.h"
#include "app/views/auth/login/sign_in_form.h"
#include "app/views/postable/create_menu.h"
#include "app/views/shared/deep_link/deep_link_recovery_screen.h"
#include "app/views/shared/widgets/input_field.h"
#include "app/views/shared/widgets/password_field.h"
#include "app/views/shared/widgets/c_button.h"
#include "app/widgets/quorvane/theme_toggle_button.h"
#include "platform/sentry/sentry.h"
#include "platform/sentry/transport.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

class DroppedEnvelopes final : public platform::sentry::Transport {
public:
    void send(platform::sentry::Envelope) override {}
    void sendNow(const platform::sentry::Envelope&, std::chrono::milliseconds) override {}
    bool flush(std::chrono::milliseconds) override { return true; }
    void close() override {}
};

class CreateMenuJourneyTest : public AppJourneyTest {
protected:
    void SetUp() override {
        AuthViewTest::SetUp();
        wireAsTheStartUp(true);
        platform::sentry::Sentry::init([this](platform::sentry::SentryOptions& o) {
            o.dsn = "https://public@127.0.0.1:9/1";
            o.transport = std::make_shared<DroppedEnvelopes>();
            o.beforeBreadcrumb = [this](platform::sentry::Breadcrumb crumb,
                                        platform::sentry::Hint&) -> std::optional<platform::sentry::Breadcrumb> {
                if (crumb.category == "ui" && crumb.message) uiEvents.push_back(*crumb.message);
                return crumb;
            };
        }).ignore();
    }
    void TearDown() override {
        AuthViewTest::TearDown();
        platform::sentry::Sentry::close();
    }
    void start(std::vector<platform::ProviderOverride> extra = {}) {
        extra.push_back(appBusesProvider.overrideWithValue(std::make_shared<AppBuses>()));
        openTheApp(1200, 860, std::move(extra));
    }
    template <class W>
    W* firstShown() {
        W* found = nullptr;
        std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* w) {
            if (!w || found || !w->get_mapped()) return;
            if (auto* t = dynamic_cast<W*>(w)) found = t;
            if (auto* c = dynamic_cast<Gtk::Container*>(w))
                for (Gtk::Widget* child : c->get_children()) walk(child);
        };
        walk(window.get());
        return found;
    }
    void signIn() {
        ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage());
        router = AppRouter::authenticatedRouterConfig(*container);
    }
    std::string path() {
        const std::string at = router->location();
        return at.substr(0, at.find('?'));
    }
    void shot(const std::string& name) { viewtest::screenshotIfAsked(*window, name); }

    std::shared_ptr<platform::Router> router;
    std::vector<std::string> uiEvents;
};

TEST_F(CreateMenuJourneyTest, CreateAndThePlusGoStraightToTheCreateCasePage) {
    start();
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_TRUE(runAdvancing([&] { return firstShown<DesktopCreateButton>() != nullptr; }));
    DesktopCreateButton* create = firstShown<DesktopCreateButton>();
    EXPECT_EQ(accessibleName(*create), "Create");
    shot("create_menu_journey_desktop");
    create->clicked();
    ASSERT_TRUE(runAdvancing([&] { return path() == "/create-case"; })) << router->location();
    EXPECT_EQ(router->location(), "/create-case?enable-multi-space=true");
    EXPECT_EQ(std::count(uiEvents.begin(), uiEvents.end(), "CreateMenuSingleOptionSelected"), 1);

    // Narrow: the app bar's "+".
    router->go("/");
    ASSERT_TRUE(runAdvancing([&] { return path() == "/" && onScreen("main-page") != nullptr; }));
    window->resize(480, 860);
    ASSERT_TRUE(runAdvancing([&] { return firstShown<MobileCreateButton>() != nullptr; }));
    MobileCreateButton* plus = firstShown<MobileCreateButton>();
    EXPECT_EQ(accessibleName(*plus), "Create");
    EXPECT_EQ(plus->get_tooltip_text(), "Create");
    shot("create_menu_journey_narrow");
    plus->clicked();
    ASSERT_TRUE(runAdvancing([&] { return path() == "/create-case"; })) << router->location();
    EXPECT_EQ(std::count(uiEvents.begin(), uiEvents.end(), "CreateMenuSingleOptionSelected"), 2);
}

TEST_F(CreateMenuJourneyTest, WithTheProfilePhotoPromptDeclinedNothingOpens) {
    start({profilePhotoStatusProvider.overrideWithValue(ProfilePhotoStatus::softGate)});
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_TRUE(runAdvancing([&] { return firstShown<DesktopCreateButton>() != nullptr; }));
    const std::string before = router->location();
    firstShown<DesktopCreateButton>()->clicked();
    ASSERT_TRUE(runAdvancing([&] { return onScreen("profile_photo_gate_later") != nullptr; }));
    shot("create_menu_journey_photo_prompt");
    dynamic_cast<Gtk::Button*>(onScreen("profile_photo_gate_later"))->clicked();
    runAdvancing([&] { return onScreen("profile_photo_gate_later") == nullptr; });
    viewtest::settle(loop);
    EXPECT_EQ(router->location(), before);
    EXPECT_EQ(std::count(uiEvents.begin(), uiEvents.end(), "CreateMenuSingleOptionSelected"), 0);
}

TEST_F(CreateMenuJourneyTest, AnImageCommentLinkWithoutItsCommentOffersTheCase) {
    start();
    ASSERT_NO_FATAL_FAILURE(signIn());
    router->go("/case/case-from-a-link/image-comment");
    ASSERT_TRUE(runAdvancing([&] { return onScreen(DeepLinkRecoveryScreen::kName) != nullptr; }));
    auto* screen = dynamic_cast<DeepLinkRecoveryScreen*>(onScreen(DeepLinkRecoveryScreen::kName));
    EXPECT_EQ(screen->message().get_text(), "Open the case to see this comment and its image.");
    EXPECT_EQ(accessibleName(screen->actionButton()), "Open case");
    shot("create_menu_journey_image_comment_link");
    screen->actionButton().clicked();
    EXPECT_TRUE(runAdvancing([&] { return router->location() == "/case/case-from-a-link"; })) << router->location();
}

}  // namespace
