// The onboarding's per-member markers over a preferences store: what each
// operation writes, how damaged values read, and that every read and consume
// goes by the signed-in member and the displaced-session latch.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/services/auth/store/credential_keys.h"
#include "app/services/auth/store/session_preferences.h"
#include "app/views/onboarding/post_signup/post_signup_store.h"
#include "platform/async/test_event_loop.h"
#include "tests/platform/prefs/memory_preferences.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

class PostSignupStoreTest : public ::testing::Test {
protected:
    void TearDown() override { setDisplacedSessionLatch(false); }
    void signedInAs(const std::string& uid) { prefs.values[kAuthenticatedUserId] = uid; }
    void run(platform::Future<void> f) {
        loop.runUntilIdle();
        ASSERT_TRUE(f.isReady());
        f.get();
    }
    platform::TestEventLoop loop;
    testing::MemoryPreferences prefs;
};

TEST_F(PostSignupStoreTest, MarkPendingWritesTheRecordThenTheTourAndTheEmptyRecordIsAnEmptyObject) {
    run(PostSignupStore::markPending(prefs, "m-1", PostSignupRecord{}));
    EXPECT_EQ(prefs.getString("onboarding_post_signup_welcome_m-1"), "{}");
    EXPECT_EQ(prefs.getBool("onboarding_post_signup_tour_m-1"), true);
    EXPECT_FALSE(prefs.containsKey("onboarding_about_you_m-1"));
    run(PostSignupStore::markAboutYouPending(prefs, "m-1"));
    EXPECT_EQ(prefs.getBool("onboarding_about_you_m-1"), true);

    signedInAs("m-1");
    auto record = PostSignupStore::pendingWelcome(prefs);
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->joinedSpace());
    EXPECT_TRUE(PostSignupStore::tourPending(prefs));
    EXPECT_TRUE(PostSignupStore::aboutYouPending(prefs));
}

TEST_F(PostSignupStoreTest, AnEmptyMemberIdWritesNothing) {
    run(PostSignupStore::markPending(prefs, "", PostSignupRecord{std::string("dentist"), std::nullopt, std::nullopt}));
    run(PostSignupStore::markAboutYouPending(prefs, ""));
    run(AboutYouAnsweredStore::mark(prefs, ""));
    run(ReengageStore::markShown(prefs, ""));
    EXPECT_TRUE(prefs.values.empty());
    EXPECT_FALSE(AboutYouAnsweredStore::answered(prefs, ""));
    EXPECT_FALSE(ReengageStore::shown(prefs, ""));
}

TEST_F(PostSignupStoreTest, TheRecordWritesPresentFieldsInOrderAndReadsOnlyTextsThatAreNotBlank) {
    PostSignupRecord full{std::string("student"), std::string("space-1"), std::string("Lakeside Study Club")};
    EXPECT_EQ(full.toJson().dump(),
              R"({"memberType":"student","spaceId":"space-1","spaceName":"Lakeside Study Club"})");
    EXPECT_EQ((PostSignupRecord{std::nullopt, std::string("s"), std::nullopt}).toJson().dump(), R"({"spaceId":"s"})");

    struct Case {
        const char* stored;
        PostSignupRecord read;
    };
    const Case cases[] = {
        {R"({})", {}},
        {R"({"memberType":"  dentist ","spaceId":" s-9 ","spaceName":" Club "})",
         {std::string("dentist"), std::string("s-9"), std::string("Club")}},
        {R"({"spaceId":"   ","spaceName":"Club"})", {std::nullopt, std::nullopt, std::string("Club")}},
        {R"({"spaceId":42,"memberType":null,"other":"x"})", {}},
        {"not json at all", {}},
        {R"(["spaceId","s-1"])", {}},
        {R"("just text")", {}},
    };
    signedInAs("m-2");
    for (const Case& c : cases) {
        prefs.values["onboarding_post_signup_welcome_m-2"] = std::string(c.stored);
        auto read = PostSignupStore::pendingWelcome(prefs);
        ASSERT_TRUE(read) << c.stored;
        EXPECT_EQ(*read, c.read) << c.stored;
        EXPECT_TRUE(PostSignupStore::welcomePending(prefs)) << c.stored;
        EXPECT_EQ(read->joinedSpace(), c.read.spaceId.has_value()) << c.stored;
    }
    // A value of another type is no record at all.
    prefs.values["onboarding_post_signup_welcome_m-2"] = true;
    EXPECT_FALSE(PostSignupStore::welcomePending(prefs));
}

TEST_F(PostSignupStoreTest, MarkersOfOneMemberAreNotSeenWhileAnotherIsSignedIn) {
    run(PostSignupStore::markPending(prefs, "member-a", PostSignupRecord{}));
    run(PostSignupStore::markAboutYouPending(prefs, "member-a"));
    EXPECT_FALSE(PostSignupStore::welcomePending(prefs));  // nobody signed in
    signedInAs("member-b");
    EXPECT_FALSE(PostSignupStore::welcomePending(prefs));
    EXPECT_FALSE(PostSignupStore::tourPending(prefs));
    EXPECT_FALSE(PostSignupStore::aboutYouPending(prefs));
    PostSignupStore::consumeWelcome(prefs);
    PostSignupStore::consumeTour(prefs);
    PostSignupStore::consumeAboutYou(prefs);
    loop.runUntilIdle();
    signedInAs("member-a");
    EXPECT_TRUE(PostSignupStore::welcomePending(prefs));
    EXPECT_TRUE(PostSignupStore::tourPending(prefs));
    EXPECT_TRUE(PostSignupStore::aboutYouPending(prefs));
}

TEST_F(PostSignupStoreTest, EachConsumeRemovesOnlyItsOwnKeyOfTheSignedInMember) {
    run(PostSignupStore::markPending(prefs, "m-3", PostSignupRecord{}));
    run(PostSignupStore::markAboutYouPending(prefs, "m-3"));
    signedInAs("m-3");
    PostSignupStore::consumeWelcome(prefs);
    loop.runUntilIdle();
    EXPECT_FALSE(PostSignupStore::welcomePending(prefs));
    EXPECT_TRUE(PostSignupStore::tourPending(prefs));
    EXPECT_TRUE(PostSignupStore::aboutYouPending(prefs));
    PostSignupStore::consumeTour(prefs);
    loop.runUntilIdle();
    EXPECT_FALSE(PostSignupStore::tourPending(prefs));
    EXPECT_TRUE(PostSignupStore::aboutYouPending(prefs));
    PostSignupStore::consumeAboutYou(prefs);
    loop.runUntilIdle();
    EXPECT_FALSE(PostSignupStore::aboutYouPending(prefs));
}

TEST_F(PostSignupStoreTest, WhileTheDisplacedSessionLatchIsSetNothingIsPendingAndConsumesDoNothing) {
    run(PostSignupStore::markPending(prefs, "m-4", PostSignupRecord{}));
    run(PostSignupStore::markAboutYouPending(prefs, "m-4"));
    signedInAs("m-4");
    setDisplacedSessionLatch(true);
    EXPECT_FALSE(PostSignupStore::pendingWelcome(prefs));
    EXPECT_FALSE(PostSignupStore::tourPending(prefs));
    EXPECT_FALSE(PostSignupStore::aboutYouPending(prefs));
    PostSignupStore::consumeWelcome(prefs);
    PostSignupStore::consumeTour(prefs);
    PostSignupStore::consumeAboutYou(prefs);
    loop.runUntilIdle();
    setDisplacedSessionLatch(false);
    EXPECT_TRUE(PostSignupStore::welcomePending(prefs));
    EXPECT_TRUE(PostSignupStore::tourPending(prefs));
    EXPECT_TRUE(PostSignupStore::aboutYouPending(prefs));
}

TEST_F(PostSignupStoreTest, TheDeviceMarkersArePerMember) {
    EXPECT_FALSE(AboutYouAnsweredStore::answered(prefs, "m-5"));
    run(AboutYouAnsweredStore::mark(prefs, "m-5"));
    EXPECT_EQ(prefs.getBool("onboarding_about_you_answered_m-5"), true);
    EXPECT_TRUE(AboutYouAnsweredStore::answered(prefs, "m-5"));
    EXPECT_FALSE(AboutYouAnsweredStore::answered(prefs, "m-6"));
    // The id is not trimmed.
    EXPECT_FALSE(AboutYouAnsweredStore::answered(prefs, " m-5"));
    run(ReengageStore::markShown(prefs, "m-6"));
    EXPECT_EQ(prefs.getBool("onboarding_reengage_shown_m-6"), true);
    EXPECT_TRUE(ReengageStore::shown(prefs, "m-6"));
    EXPECT_FALSE(ReengageStore::shown(prefs, "m-5"));
}

TEST(PostSignupGreeting, NamesTheMemberWhenThereIsAName) {
    EXPECT_EQ(postSignupGreeting(std::nullopt), "You're in.");
    EXPECT_EQ(postSignupGreeting(std::string("   ")), "You're in.");
    EXPECT_EQ(postSignupGreeting(std::string(" Dana ")), "You're in, Dana.");
}

}  // namespace
}  // namespace quorvane
