// The browser-push offer banner: nothing while the offer is hidden (always,
// in this build), its card while shown, and "Not now" hiding it at once.
#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "app/services/push/web_push_registrar.h"
#include "app/views/notifications/web_push_permission_banner.h"
#include "app/widgets/quorvane/m_button.h"
#include "platform/async/test_event_loop.h"
#include "tests/app/views/view_test_support.h"
#include "tests/app/widgets/quorvane/widget_tree.h"
#include "tests/platform/prefs/memory_preferences.h"

namespace quorvane {
namespace {

// An offer that can be shown, as a browser would.
class ShownOffer final : public WebPushOffer {
public:
    bool visible = true;
    int snoozed = 0;
    int enabled = 0;
    std::function<void(bool)> listener;
    bool offerVisible() const override { return visible; }
    std::uint64_t addOfferListener(std::function<void(bool)> l) override {
        listener = std::move(l);
        return 1;
    }
    void removeOfferListener(std::uint64_t) override { listener = {}; }
    platform::Future<void> snoozeOffer() override {
        ++snoozed;
        visible = false;
        if (listener) listener(false);
        return platform::makeReadyFuture();
    }
    platform::Future<bool> enableFromGesture() override {
        ++enabled;
        return platform::makeReadyFuture(true);
    }
};

class WebPushBannerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { viewtest::startGtk(); }
    void show(Gtk::Widget& w) {
        window.add(w);
        window.show_all();
        viewtest::settle(loop);
    }
    platform::TestEventLoop loop;
    Gtk::Window window;
};

TEST_F(WebPushBannerTest, ThisBuildsOfferNeverShows) {
    auto prefs = std::make_shared<testing::MemoryPreferences>();
    WebPushRegistrar registrar({[prefs] { return prefs; }, {}});
    WebPushPermissionBanner banner(registrar);
    show(banner);
    EXPECT_FALSE(banner.cardShown());
    EXPECT_TRUE(viewtest::findAll(&window, "web_push_banner_turn_on").empty());
}

TEST_F(WebPushBannerTest, AShownOfferHasItsCardAndNotNowHidesItAtOnce) {
    ShownOffer offer;
    WebPushPermissionBanner banner(offer);
    show(banner);
    ASSERT_TRUE(banner.cardShown());
    bool textFound = false;
    for (Gtk::Label* l : uitest::descendantsOf<Gtk::Label>(banner))
        if (l->get_text() == WebPushPermissionBanner::kText) textFound = true;
    EXPECT_TRUE(textFound);
    auto turnOn = viewtest::findAll(&window, "web_push_banner_turn_on");
    ASSERT_EQ(turnOn.size(), 1u);
    dynamic_cast<Gtk::Button*>(turnOn[0])->clicked();
    EXPECT_EQ(offer.enabled, 1);
    auto notNow = viewtest::findAll(&window, "web_push_banner_not_now");
    ASSERT_EQ(notNow.size(), 1u);
    dynamic_cast<Gtk::Button*>(notNow[0])->clicked();
    EXPECT_EQ(offer.snoozed, 1);
    EXPECT_FALSE(banner.cardShown());
    EXPECT_TRUE(viewtest::findAll(&window, "web_push_banner_not_now").empty());
}

}  // namespace
}  // namespace quorvane
