// The demo member's notifications group through the application wired as
// main wires it, in a real window against the local backend: Settings shows
// the digest switches and the inbox row but no test push row (the demo
// member is not staff), and a digest switch the backend refuses to save
// jumps back with its error line.
#include "tests/app/journeys/settings/settings_journey.h"

#include <gtkmm/switch.h>

#include "app/views/settings/notifications/notification_settings.h"
#include "tests/app/widgets/gtk_test_support.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

using NotificationSettingsJourneyTest = SettingsJourneyTest;

TEST_F(NotificationSettingsJourneyTest, TheDigestSwitchRollsBackWhenTheBackendRefuses) {
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage());
    signedIn().go("/settings");
    DigestSettingsTile* tile = nullptr;
    const bool shown = waitAnsweringInRealTime([&] {
        tile = dynamic_cast<DigestSettingsTile*>(keyed("settings.digest"));
        return tile && tile->pushSwitch() && keyed("settings.notificationInbox");
    });
    if (!shown) saveScreenshot("notification-settings-journey");
    ASSERT_TRUE(shown) << signedIn().location();
    auto frames = [&] {
        int n = 0;
        waitAnsweringInRealTime([&] { return ++n > 30; });
    };
    frames();
    saveScreenshot("notification-settings-1440");
    window->resize(900, 900);
    frames();
    saveScreenshot("notification-settings-900");
    EXPECT_EQ(keyed("settings.pushTest"), nullptr) << "the demo member is not staff";

    server->faults().failNext("PATCH", "/api/me/digest-settings", 500, 5);
    ASSERT_TRUE(tile->pushSwitch()->get_active());
    tile->pushSwitch()->set_active(false);
    ASSERT_TRUE(waitAnsweringInRealTime([&] { return tile->failed() && !tile->saving(); }));
    EXPECT_TRUE(tile->pushSwitch()->get_active());
    EXPECT_NE(keyed("settings.digest.error"), nullptr);
}

}  // namespace
