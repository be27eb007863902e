// The onboarding markers and the about-you flow across a change of member:
// what was marked for A is not due for B, B's own markers are, and A's
// conclusion still on the wire when B signs in neither marks B's device
// answered nor takes B's pending flow.
#include "tests/app/session/two_member_harness.h"

#include "app/models/user/user_model.h"
#include "app/views/onboarding/about_you/about_you_controller.h"
#include "app/views/onboarding/post_signup/post_signup_store.h"

namespace quorvane::two_member {
namespace {

class OnboardingTwoMemberTest : public TwoMemberTest {
protected:
    void addRoutes() override {
        server.server().Patch(R"(/users/profile/(member-[ab]))", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard<std::mutex> lock(backendMutex);
                patched.push_back(req.matches[1].str() + " as " + bearerMemberOf(req).value_or("nobody"));
            }
            patchHold.pass();
            res.set_content(memberJson(req.matches[1].str()), "application/json");
        });
    }
    void TearDown() override {
        patchHold.release();
        TwoMemberTest::TearDown();
    }
    void mark(const std::string& member, PostSignupRecord record) {
        auto welcome = PostSignupStore::markPending(*store, member, std::move(record));
        auto aboutYou = PostSignupStore::markAboutYouPending(*store, member);
        ASSERT_TRUE(settleOpen([&] { return welcome.isReady() && aboutYou.isReady(); }));
    }
    std::vector<std::string> patches() {
        std::lock_guard<std::mutex> lock(backendMutex);
        return patched;
    }
    WireHold patchHold;
    std::vector<std::string> patched;
};

TEST_F(OnboardingTwoMemberTest, MarkersWrittenForANeverGreetB) {
    signIn(kMemberA);
    mark(kMemberA, PostSignupRecord{std::string("dentist"), std::string("space-of-a"), std::string("A's club")});
    ASSERT_TRUE(PostSignupStore::welcomePending(*store));
    ASSERT_EQ(PostSignupStore::pendingWelcome(*store)->spaceName, "A's club");
    switchToB();
    // The sign-out took A's markers with the session.
    EXPECT_FALSE(store->containsKey(std::string(kPostSignupWelcomePrefix) + kMemberA));
    EXPECT_FALSE(PostSignupStore::welcomePending(*store));
    // Markers for A written while B is signed in (a late write of A's sign-up)
    // are not B's.
    mark(kMemberA, PostSignupRecord{std::string("dentist"), std::string("space-of-a"), std::string("A's club")});
    EXPECT_FALSE(PostSignupStore::welcomePending(*store));
    EXPECT_FALSE(PostSignupStore::pendingWelcome(*store));
    EXPECT_FALSE(PostSignupStore::tourPending(*store));
    EXPECT_FALSE(PostSignupStore::aboutYouPending(*store));
    // B's consumes leave A's keys alone.
    PostSignupStore::consumeWelcome(*store);
    PostSignupStore::consumeTour(*store);
    PostSignupStore::consumeAboutYou(*store);
    settleFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(store->containsKey(std::string(kPostSignupWelcomePrefix) + kMemberA));
    EXPECT_TRUE(store->containsKey(std::string(kPostSignupTourPrefix) + kMemberA));
    EXPECT_TRUE(store->containsKey(std::string(kAboutYouPendingPrefix) + kMemberA));

    mark(kMemberB, PostSignupRecord{});
    auto own = PostSignupStore::pendingWelcome(*store);
    ASSERT_TRUE(own);
    EXPECT_FALSE(own->joinedSpace());
    EXPECT_FALSE(own->spaceName);
    EXPECT_TRUE(PostSignupStore::tourPending(*store));
}

TEST_F(OnboardingTwoMemberTest, AsConclusionOnTheWireTakesNothingOfBs) {
    signIn(kMemberA);
    mark(kMemberA, PostSignupRecord{});
    auto holdA = platform::listen(*container, aboutYouControllerProvider, [](auto*, auto&) {});
    auto controller = platform::notifier(*container, aboutYouControllerProvider);
    UserModel a;
    a.id = std::string(kMemberA);
    a.professionalRoles = {"hygienist"};
    controller->seed(a);
    controller->toggleGoal(UserGoal::jobs);
    ASSERT_EQ(controller->state().steps.front(), AboutYouStep::place);
    // Place and people skipped (no suggestions here), then goals concluded.
    for (int i = 0; i < 3 && controller->state().step != AboutYouStep::goals; ++i) {
        auto skipping = controller->skip();
        ASSERT_TRUE(settleOpen([&] { return skipping.isReady(); }));
    }
    ASSERT_EQ(controller->state().step, AboutYouStep::goals);
    patchHold.hold();
    auto concluding = controller->next();
    ASSERT_TRUE(settleOpen([&] { return patchHold.arrived() > 0; }));

    holdA.close();
    switchToB();
    mark(kMemberB, PostSignupRecord{});
    patchHold.release();
    ASSERT_TRUE(settleOpen([&] { return concluding.isReady(); }));
    settleFor(std::chrono::milliseconds(200));
    EXPECT_TRUE(PostSignupStore::aboutYouPending(*store)) << "B's flow is still due";
    EXPECT_FALSE(AboutYouAnsweredStore::answered(*store, kMemberB));
    EXPECT_FALSE(AboutYouAnsweredStore::answered(*store, kMemberA));
    for (const std::string& p : patches()) EXPECT_EQ(p, std::string(kMemberA) + " as " + kMemberA);
    // B's page starts afresh.
    auto holdB = platform::listen(*container, aboutYouControllerProvider, [](auto*, auto&) {});
    const AboutYouState fresh = platform::notifier(*container, aboutYouControllerProvider)->state();
    EXPECT_FALSE(fresh.userId);
    EXPECT_EQ(fresh.step, AboutYouStep::role);
    EXPECT_TRUE(fresh.goals.empty());
}

}  // namespace
}  // namespace quorvane::two_member
