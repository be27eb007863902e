// The first-run carousel on the signed-out router.
#include "../view_test_support.h"
#include "../../config/router/router_test_support.h"

#include <gtkmm/window.h>

#include "app/config/root/root_providers.h"
#include "app/config/router/app_router.h"
#include "app/config/router/router_hooks.h"
#include "app/config/theme/theme_provider.h"
#include "app/config/theme/theme_style.h"
#include "app/views/shared/widgets/c_button.h"
#include "app/views/onboarding/onboard_page.h"
#include "platform/prefs/file_preferences.h"
#include "platform/router/gtk/navigator.h"
#include "platform/state/providers.h"
#include "platform/ui/desktop_preferences.h"

using namespace quorvane;

namespace {

class OnboardPageTest : public quorvane::testing::RouterFixture {
protected:
    static void SetUpTestSuite() {
        viewtest::startGtk();
        ThemeStyle::instance().apply(Brightness::light, false);
    }
    void SetUp() override {
        rootOverrides.push_back(platform::imperativePushBecomesLocationProvider.overrideWithValue(true));
        RouterFixture::SetUp();
        hooks->pages["onboard"] = buildOnboardPage;
    }
    void TearDown() override {
        window.reset();
        viewtest::settle(loop, 2);
        RouterFixture::TearDown();
    }
    void open() {
        router = signedOut();
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1000, 800);
        window->add(*platform::createNavigator(router));
        window->show_all();
        viewtest::runUntil(loop, [&] { return page() != nullptr; });
    }
    OnboardPage* page() {
        auto found = viewtest::findAll(window.get(), "onboard-page");
        return found.empty() ? nullptr : dynamic_cast<OnboardPage*>(found.front());
    }

    bool dotIsCurrent(int i) {
        auto dots = viewtest::findAll(window.get(), "onboard.dots");
        auto* row = dots.empty() ? nullptr : dynamic_cast<Gtk::Box*>(dots.front());
        if (!row) return false;
        auto children = row->get_children();
        return children.at(static_cast<std::size_t>(i))->get_style_context()->has_class("current");
    }

    std::shared_ptr<platform::Router> router;
    std::unique_ptr<Gtk::Window> window;
};

TEST_F(OnboardPageTest, TheFirstLaunchOpensTheCarouselAndSkipEndsItForGood) {
    open();
    ASSERT_NE(page(), nullptr);
    EXPECT_EQ(router->location(), "/onboard");
    EXPECT_EQ(page()->button().label(), "Skip");
    // Keyboard first: the button has the focus, so Return skips.
    // The window need not hold the display's focus: the button is its focus.
    EXPECT_TRUE(viewtest::runUntil(loop, [&] { return page()->button().is_focus(); }));
    page()->button().clicked();
    viewtest::runUntil(loop, [&] { return router->location() == "/login"; });
    EXPECT_EQ(router->location(), "/login");
    EXPECT_EQ(prefs->getBool("IS_FIRST_TIME"), std::optional<bool>(false));
    EXPECT_FALSE(router->canPop()) << "the carousel is not kept underneath";

    // A restart goes straight to the sign-in page.
    window.reset();
    viewtest::settle(loop, 2);
    restart();
    router = signedOut();
    window = std::make_unique<Gtk::Window>();
    window->add(*platform::createNavigator(router));
    window->show_all();
    viewtest::settle(loop);
    EXPECT_EQ(router->location(), "/login");
}

TEST_F(OnboardPageTest, TheLastPageSaysGetStartedAndTheArrowKeysMove) {
    open();
    OnboardPage& p = *page();
    EXPECT_EQ(onboardContent()[0].title, "Create and Share Detailed Cases");
    p.showPage(2);
    EXPECT_EQ(p.currentIndex(), 2);
    EXPECT_EQ(p.button().label(), "Get Started");
    p.showPage(5);  // no page beyond the last
    EXPECT_EQ(p.currentIndex(), 2);
    GdkEvent* key = gdk_event_new(GDK_KEY_PRESS);
    key->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(window->gobj()))));
    key->key.keyval = GDK_KEY_Left;
    gtk_widget_event(GTK_WIDGET(p.gobj()), key);
    gdk_event_free(key);
    EXPECT_EQ(p.currentIndex(), 1);
    EXPECT_EQ(p.button().label(), "Skip");
    p.button().clicked();
    viewtest::runUntil(loop, [&] { return router->location() == "/login"; });
    EXPECT_EQ(prefs->getBool("IS_FIRST_TIME"), std::optional<bool>(false));
}

TEST_F(OnboardPageTest, TheIndexSwitchesOnceAPageIsAtLeastHalfInView) {
    open();
    OnboardPage& p = *page();
    p.showPage(1);
    viewtest::settle(loop);
    const double width = viewtest::findAll(window.get(), "onboard.pages").front()->get_allocated_width();
    ASSERT_GT(width, 0);
    // Dragged left by less than half a page: still the second.
    p.dragTo(-0.45 * width);
    EXPECT_EQ(p.currentIndex(), 1);
    EXPECT_EQ(p.button().label(), "Skip");
    // Past half: the third page's dot and label, before the drag ends.
    p.dragTo(-0.55 * width);
    EXPECT_EQ(p.currentIndex(), 2);
    EXPECT_EQ(p.button().label(), "Get Started");
    EXPECT_TRUE(dotIsCurrent(2));
    EXPECT_FALSE(dotIsCurrent(1));
    // Back below half: the second again.
    p.dragTo(-0.3 * width);
    EXPECT_EQ(p.currentIndex(), 1);
    EXPECT_EQ(p.button().label(), "Skip");
    // Resting past half moves to the third page.
    p.dragTo(-0.6 * width);
    p.endDrag(-0.6 * width);
    EXPECT_EQ(p.currentIndex(), 2);
    EXPECT_EQ(p.button().label(), "Get Started");
    // A drag past the first page stays on the first.
    p.showPage(0);
    p.endDrag(2.0 * width);
    EXPECT_EQ(p.currentIndex(), 0);
}

TEST_F(OnboardPageTest, TheLogoFollowsTheThemeAndTheDotsStillUnderReducedMotion) {
    open();
    EXPECT_EQ(page()->logoFile(), "assets/images/quorvane-logo.png");
    window.reset();
    viewtest::settle(loop, 2);
    rootOverrides.push_back(currentThemeBrightnessProvider.overrideWithValue(Brightness::dark));
    rootOverrides.push_back(platform::reducedMotionProvider.overrideWithValue(true));
    restart();
    open();
    EXPECT_EQ(page()->logoFile(), "assets/images/quorvane-logo_dark.png");
    page()->showPage(1);
    auto dots = viewtest::findAll(window.get(), "onboard.dots");
    ASSERT_FALSE(dots.empty());
    for (Gtk::Widget* dot : dynamic_cast<Gtk::Box*>(dots.front())->get_children())
        EXPECT_TRUE(dot->get_style_context()->has_class("reduced-motion"));
    EXPECT_TRUE(dotIsCurrent(1));
}

}  // namespace
