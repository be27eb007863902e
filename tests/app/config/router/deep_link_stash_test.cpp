#include "router_test_support.h"

#include "platform/time/date_time.h"

using namespace quorvane;
using namespace platform;
using namespace std::chrono_literals;
using quorvane::testing::RouterFixture;

class DeepLinkStashTest : public RouterFixture {
protected:
    std::string resolve(std::optional<std::string> intended = std::nullopt) {
        return AppRouter::resolvePostLoginRoute(*container, *prefs, intended);
    }
    std::string stashed() { return pref(AppRouter::kIntendedRouteKey).value_or(""); }
};

TEST_F(DeepLinkStashTest, NotificationStashRecordsMemberTimeAndCopy) {
    signInAs("member-a");
    AppRouter::stashNotificationRoute(*prefs, "/chat/5?focus=1");
    EXPECT_EQ(stashed(), "/chat/5?focus=1");
    EXPECT_EQ(pref(AppRouter::kReplaceableRouteKey), "/chat/5?focus=1");
    EXPECT_EQ(pref(AppRouter::kIntendedRouteUidKey), "member-a");
    ASSERT_TRUE(pref(AppRouter::kIntendedRouteAtKey));
    auto at = DateTime::parse(*pref(AppRouter::kIntendedRouteAtKey));
    ASSERT_TRUE(at);
    EXPECT_EQ(at->toWallTime(), loop.wallNow());
}

TEST_F(DeepLinkStashTest, LocationsThatAreNeverStashed) {
    for (const char* loc : {"", "/", "/login", "/login?intendedRoute=%2Fx", "/onboard"}) {
        AppRouter::stashNotificationRoute(*prefs, loc);
        EXPECT_TRUE(noStashKeys()) << loc;
    }
}

TEST_F(DeepLinkStashTest, TwoNotificationsWithinTenMinutesTheSecondReplacesTheFirst) {
    AppRouter::stashNotificationRoute(*prefs, "/case/1");
    loop.advance(120s);
    AppRouter::stashNotificationRoute(*prefs, "/case/2");
    EXPECT_EQ(stashed(), "/case/2");
}

TEST_F(DeepLinkStashTest, ANotificationReplacesAReturnRoute) {
    signInAs("m");
    auto r = signedIn();
    go(r, "/?tab=messages");
    AppRouter::stashReturnRoute(*container, *prefs);
    EXPECT_EQ(stashed(), "/?tab=messages");
    AppRouter::stashNotificationRoute(*prefs, "/case/3");
    EXPECT_EQ(stashed(), "/case/3");
}

TEST_F(DeepLinkStashTest, ALocationFromTheSignedOutErrorHandlerStaysForTenMinutes) {
    notFirstLaunch();
    auto out = signedOut();
    go(out, "/case/1");
    ASSERT_EQ(stashed(), "/case/1");
    loop.advance(600s);
    AppRouter::stashNotificationRoute(*prefs, "/case/2");
    EXPECT_EQ(stashed(), "/case/1");
    loop.advance(1s);
    AppRouter::stashNotificationRoute(*prefs, "/case/2");
    EXPECT_EQ(stashed(), "/case/2");
}

TEST_F(DeepLinkStashTest, AStashWhoseCopyDiffersIsReplacedOnlyWhenItsTimeIsStale) {
    AppRouter::stashNotificationRoute(*prefs, "/case/1");
    // A newer location written alone, as the error handler did before it
    // recorded times: the copy and the time belong to the older stash.
    prefs->setString(AppRouter::kIntendedRouteKey, "/space/9").ignore();
    loop.advance(600s);
    AppRouter::stashNotificationRoute(*prefs, "/case/2");
    EXPECT_EQ(stashed(), "/space/9");
    loop.advance(1s);
    AppRouter::stashNotificationRoute(*prefs, "/case/2");
    EXPECT_EQ(stashed(), "/case/2");
}

TEST_F(DeepLinkStashTest, AnUnreadableTimeMakesTheStashReplaceableAndExpired) {
    prefs->setString(AppRouter::kIntendedRouteKey, "/space/9").ignore();
    prefs->setString(AppRouter::kIntendedRouteAtKey, "yesterday").ignore();
    AppRouter::stashNotificationRoute(*prefs, "/case/2");
    EXPECT_EQ(stashed(), "/case/2");
    prefs->setString(AppRouter::kIntendedRouteAtKey, "not a time").ignore();
    EXPECT_EQ(resolve(), "/");
}

TEST_F(DeepLinkStashTest, FreshnessIsSixHundredSecondsInclusive) {
    AppRouter::stashNotificationRoute(*prefs, "/case/1");
    loop.advance(600s);
    EXPECT_EQ(resolve(), "/case/1");
    AppRouter::stashNotificationRoute(*prefs, "/case/1");
    loop.advance(601s);
    EXPECT_EQ(resolve(), "/");
    EXPECT_TRUE(noStashKeys());
}

TEST_F(DeepLinkStashTest, AStashForAnotherMemberIsDiscarded) {
    signInAs("member-a");
    AppRouter::stashNotificationRoute(*prefs, "/case/1");
    signInAs("member-b");
    EXPECT_EQ(resolve(), "/");
    EXPECT_TRUE(noStashKeys());
}

TEST_F(DeepLinkStashTest, AStashWithAMemberNeedsACurrentMember) {
    signInAs("member-a");
    AppRouter::stashNotificationRoute(*prefs, "/case/1");
    prefs->remove("AUTHENTICATED_USER_ID").ignore();
    EXPECT_EQ(resolve(), "/");
}

TEST_F(DeepLinkStashTest, AStashWithoutAMemberOpensForWhoeverSignsIn) {
    AppRouter::stashNotificationRoute(*prefs, "/case/1");
    EXPECT_FALSE(prefs->containsKey(AppRouter::kIntendedRouteUidKey));
    signInAs("anyone");
    EXPECT_EQ(resolve(), "/case/1");
}

TEST_F(DeepLinkStashTest, AReplacedStashKeepsItsMember) {
    signInAs("member-a");
    AppRouter::stashNotificationRoute(*prefs, "/case/1");
    prefs->remove("AUTHENTICATED_USER_ID").ignore();
    AppRouter::stashNotificationRoute(*prefs, "/case/2");
    EXPECT_EQ(pref(AppRouter::kIntendedRouteUidKey), "member-a");
}

TEST_F(DeepLinkStashTest, ASignInLocationResolvesHome) {
    prefs->setString(AppRouter::kIntendedRouteKey, "/login?x=1").ignore();
    EXPECT_EQ(resolve(), "/");
    EXPECT_EQ(resolve(std::string("%2Fonboard%3Fa%3Db")), "/");
}

TEST_F(DeepLinkStashTest, TheIntendedRouteWinsButTheStashIsClearedAnyway) {
    AppRouter::stashNotificationRoute(*prefs, "/case/1");
    EXPECT_EQ(resolve(std::string("/space/s1")), "/space/s1");
    EXPECT_TRUE(noStashKeys());
}

TEST_F(DeepLinkStashTest, NothingStashedResolvesHomeAndLeavesOtherKeys) {
    prefs->setString(AppRouter::kIntendedRouteUidKey, "m").ignore();
    EXPECT_EQ(resolve(), "/");
    EXPECT_EQ(pref(AppRouter::kIntendedRouteUidKey), "m");
}

TEST_F(DeepLinkStashTest, ReturnRouteAtSessionEnd) {
    signInAs("m");
    auto r = signedIn();
    go(r, "/");
    AppRouter::stashReturnRoute(*container, *prefs);
    EXPECT_TRUE(noStashKeys());
    go(r, "/not-found");
    AppRouter::stashReturnRoute(*container, *prefs);
    EXPECT_TRUE(noStashKeys());
    go(r, "/?tab=messages");
    AppRouter::stashReturnRoute(*container, *prefs);
    EXPECT_EQ(stashed(), "/?tab=messages");
    EXPECT_EQ(pref(AppRouter::kIntendedRouteUidKey), "m");
}

TEST_F(DeepLinkStashTest, ReturnRouteLeavesAnExistingStashUntouched) {
    AppRouter::stashNotificationRoute(*prefs, "/case/1");
    auto at = pref(AppRouter::kIntendedRouteAtKey);
    auto r = signedIn();
    go(r, "/?tab=me");
    loop.advance(5s);
    AppRouter::stashReturnRoute(*container, *prefs);
    EXPECT_EQ(stashed(), "/case/1");
    EXPECT_EQ(pref(AppRouter::kIntendedRouteAtKey), at);
}

TEST_F(DeepLinkStashTest, HandOffAtSignInConsumesTheStashThenGoes) {
    signInAs("m");
    auto r = signedIn();
    go(r, "/?tab=me");
    AppRouter::stashNotificationRoute(*prefs, "/case/8");
    AppRouter::prepareForPostLoginNavigation(*container, *prefs);
    EXPECT_EQ(AppRouter::pendingPostLoginRoute(*container), "/case/8");
    EXPECT_TRUE(noStashKeys());
    AppRouter::goToPostLoginRoute(*container, *prefs);
    EXPECT_EQ(AppRouter::pendingPostLoginRoute(*container), "");
    loop.runUntilIdle();
    EXPECT_EQ(r->location(), "/case/8");
    EXPECT_EQ(r->pages().size(), 2u);  // a plain go: the stack is replaced
}
