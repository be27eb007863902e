#include <gtest/gtest.h>
#include <glib.h>

#include <cstdlib>

#include "app/config/auth/emailed_credential_redemption.h"
#include "platform/async/test_event_loop.h"
#include "platform/prefs/file_preferences.h"

using namespace quorvane;

TEST(EmailedCredentialRedemption, EndsTheFirstLaunchAndDropsTheStashedRoute) {
    platform::TestEventLoop loop;
    gchar* dir = g_dir_make_tmp("redemption-XXXXXX", nullptr);
    std::string path = std::string(dir) + "/preferences.json";
    g_free(dir);
    platform::FilePreferences::Options options;
    options.path = path;
    auto opened = platform::FilePreferences::open(options);
    loop.runUntilIdle();
    auto prefs = opened.get();
    prefs->setString("DEEP_LINK_INTENDED_ROUTE", "/invite/abc").ignore();
    prefs->setString("DEEP_LINK_INTENDED_ROUTE_AT", "2024-01-01T00:00:00Z").ignore();
    loop.runUntilIdle();

    auto done = completeEmailedCredentialRedemption(*prefs);
    loop.runUntilIdle();
    ASSERT_TRUE(done.isReady());
    done.get();
    EXPECT_EQ(prefs->getBool("IS_FIRST_TIME"), std::optional<bool>(false));
    EXPECT_FALSE(prefs->containsKey("DEEP_LINK_INTENDED_ROUTE"));
    EXPECT_TRUE(prefs->containsKey("DEEP_LINK_INTENDED_ROUTE_AT"));  // only the route itself goes

    // Persisted: a second store on the file sees the same.
    auto again = platform::FilePreferences::open(options);
    loop.runUntilIdle();
    EXPECT_EQ(again.get()->getBool("IS_FIRST_TIME"), std::optional<bool>(false));
    EXPECT_FALSE(again.get()->containsKey("DEEP_LINK_INTENDED_ROUTE"));
    prefs.reset();
    loop.runUntilIdle();
    std::string cmd = "rm -rf '" + path.substr(0, path.rfind('/')) + "'";
    (void)std::system(cmd.c_str());
}
