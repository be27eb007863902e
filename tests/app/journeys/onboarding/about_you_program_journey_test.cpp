// The about-you questions end to end: the application wired as main() wires
// it, against the local backend program with the questions switched on, read
// over the accessibility bus by another process. The member who has just
// joined lands on "/about-you", says what she does, skips the place (Escape
// takes her back one question, and nowhere from the first), follows
// a colleague, picks two goals and reaches "You're set"; "Open Quorvane"
// takes her home and the program holds her answers. A's join still on the
// wire when A signs out never reaches B, who signs in next.
#include "tests/app/config/quorvane_app/program_journey.h"

#include "app/config/router/app_router.h"
#include "app/services/auth/session/session_end.h"
#include "app/views/onboarding/about_you/about_you_controller.h"
#include "app/views/onboarding/about_you/about_you_frame.h"
#include "app/views/onboarding/about_you/about_you_page.h"
#include "app/views/onboarding/about_you/about_you_steps.h"
#include "devserver/server/demo_seed.h"
#include "tests/app/journeys/bus_reads.h"
#include "tests/app/views/a11y/atspi_probe_run.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

using BusNode = a11y_probe::TreeNode;
using bus_reads::listOf;
using bus_reads::named;
using Json = nlohmann::ordered_json;

constexpr const char* kIvyEmail = "ivy.novak@quorvane.test";

class AboutYouProgramJourneyTest : public ProgramJourneyTest {
protected:
    void SetUp() override {
        programSettings = {"--test-faults", "--onboarding-v2", "on"};
        ProgramJourneyTest::SetUp();
    }
    void start() {
        wireAsTheStartUp();
        openTheApp(1440, 900);
    }
    std::string location() { return AppRouter::authenticatedRouterConfig(*container)->location(); }
    AboutYouFrame* frame() {
        auto* page = shown<AboutYouPage>(AboutYouPage::kName);
        return page ? page->frame() : nullptr;
    }
    bool frameIs(const std::string& key) { return frame() && frame()->get_name() == key && frame()->get_mapped(); }
    void press(const std::string& name) {
        auto* b = shown<Gtk::Button>(name);
        ASSERT_NE(b, nullptr) << name;
        b->clicked();
    }
    const AboutYouState& flow() { return platform::notifier(*container, aboutYouControllerProvider)->state(); }
    std::vector<BusNode> overTheBus() {
        return bus_reads::windowOverTheBus(QUORVANE_ATSPI_TREE_PROBE, [&](const auto& done) { return waitFor(done); });
    }
    Json recordOf(const std::string& bearer, const std::string& member) {
        return devserver_session::call(port, bearer, "GET", "/users/profile/" + devserver::demoMemberId(member));
    }
};

TEST_F(AboutYouProgramJourneyTest, TheNewMemberAnswersTheQuestionsAndTheProgramHoldsThem) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(submitSignIn(kIvyEmail, "quorvane-demo", [&](const auto& done) { return waitFor(done); }));
    ASSERT_TRUE(waitFor([&] { return location() == "/about-you" && frameIs("aboutYou.step.role"); })) << location();

    auto nodes = overTheBus();
    EXPECT_TRUE(named(nodes, "What do you do?")) << listOf(nodes);
    EXPECT_TRUE(named(nodes, "General dentist", "toggle button")) << listOf(nodes);
    EXPECT_TRUE(named(nodes, "Progress")) << listOf(nodes);
    EXPECT_TRUE(named(nodes, "Continue", "push button")) << listOf(nodes);
    // The system back action stays in the flow: nothing on the first step.
    viewtest::sendKey(*window, loop, GDK_KEY_Left, GDK_MOD1_MASK);
    const gint64 settled = g_get_monotonic_time() + G_USEC_PER_SEC / 2;
    waitFor([&] { return location() != "/about-you" || g_get_monotonic_time() > settled; });
    EXPECT_EQ(location(), "/about-you");
    EXPECT_TRUE(frameIs("aboutYou.step.role"));
    press("aboutYou.role.general_dentist");
    ASSERT_TRUE(waitFor([&] { return flow().has(ProfessionalRole::generalDentist); }));
    press("aboutYou.primary");
    ASSERT_TRUE(waitFor([&] { return frameIs("aboutYou.step.place"); }));

    press("aboutYou.skip");
    ASSERT_TRUE(waitFor([&] { return frameIs("aboutYou.step.people") && flow().followed.empty(); }));
    // Escape goes one question back, and Skip on again.
    viewtest::sendKey(*window, loop, GDK_KEY_Escape);
    ASSERT_TRUE(waitFor([&] { return frameIs("aboutYou.step.place"); }));
    EXPECT_EQ(location(), "/about-you");
    press("aboutYou.skip");
    ASSERT_TRUE(waitFor([&] { return frameIs("aboutYou.step.people"); }));
    ASSERT_TRUE(waitFor([&] {
        const auto loaded = platform::read(*container, aboutYouSuggestionsProvider);
        return loaded.valueOrNull() && !loaded.valueOrNull()->empty();
    }));
    const AboutYouSuggestion colleague = platform::read(*container, aboutYouSuggestionsProvider).valueOrNull()->front();
    ASSERT_TRUE(waitFor([&] { return mapped(aboutYouFollowKey(colleague.id)) != nullptr; }));
    nodes = overTheBus();
    EXPECT_TRUE(named(nodes, "Follow " + colleague.name, "push button")) << listOf(nodes);
    press(aboutYouFollowKey(colleague.id));
    ASSERT_TRUE(waitFor([&] { return flow().followed.count(colleague.id) == 1; }));
    nodes = overTheBus();
    EXPECT_TRUE(named(nodes, "Following " + colleague.name)) << listOf(nodes);
    press("aboutYou.primary");
    ASSERT_TRUE(waitFor([&] { return frameIs("aboutYou.step.goals"); }));

    press("aboutYou.goal.ce_license");
    press("aboutYou.goal.referrals");
    ASSERT_TRUE(waitFor([&] { return flow().goals.size() == 2; }));
    press("aboutYou.primary");
    ASSERT_TRUE(waitFor([&] { return frameIs("aboutYou.done"); }));
    nodes = overTheBus();
    EXPECT_TRUE(named(nodes, "You're set")) << listOf(nodes);
    EXPECT_TRUE(named(nodes, "Open Quorvane", "push button")) << listOf(nodes);
    saveScreenshot("about_you_program_journey_done");

    press("aboutYou.primary");
    ASSERT_TRUE(waitFor([&] { return location() == "/" && mapped("main-page") != nullptr; })) << location();

    const std::string bearer = devserver_session::signIn(port, kIvyEmail);
    const Json record = recordOf(bearer, "ivy-novak");
    ASSERT_TRUE(record.is_object()) << record.dump();
    EXPECT_EQ(record.value("professionalRoles", Json::array()), Json::array({"general_dentist"}));
    EXPECT_EQ(record.value("goals", Json::array()), Json::array({"ce_license", "referrals"}));
    EXPECT_TRUE(record.contains("aboutYouCompletedAt") && record["aboutYouCompletedAt"].is_string()) << record.dump();
    // Home again, the questions stay away.
    const gint64 until = g_get_monotonic_time() + G_USEC_PER_SEC;
    waitFor([&] { return location() != "/" || g_get_monotonic_time() > until; });
    EXPECT_EQ(location(), "/");
}

// A (who has just joined) picks a study club and continues; its join is held
// on the wire while A signs out and B (the demo member) signs in. B stays
// home, and B's own questions show nothing of A's.
TEST_F(AboutYouProgramJourneyTest, AJoinInFlightWhenASignsOutNeverReachesB) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(submitSignIn(kIvyEmail, "quorvane-demo", [&](const auto& done) { return waitFor(done); }));
    ASSERT_TRUE(waitFor([&] { return frameIs("aboutYou.step.role"); })) << location();
    press("aboutYou.role.practice_owner");
    press("aboutYou.primary");
    ASSERT_TRUE(waitFor([&] { return frameIs("aboutYou.step.place"); }));
    auto* step = shown<PlaceStep>("aboutYou.placeStep");
    ASSERT_NE(step, nullptr);
    step->searchField().set_text("Lakeside");
    const std::string club = "aboutYou.result.studyClub." + devserver::demoId("organization", "lakeside-study-club");
    ASSERT_TRUE(waitFor([&] { return mapped(club) != nullptr; }));
    press(club);
    ASSERT_TRUE(waitFor([&] { return flow().places.size() == 1; }));
    ASSERT_NO_FATAL_FAILURE(fault(Json{{"method", "POST"}, {"route", "/api/users/:id/memberships"}, {"delayMs", 3000}}));
    press("aboutYou.primary");
    ASSERT_TRUE(flow().busy) << "saving: " << flow().saveFailed << " step " << aboutYouStepToken(flow().step);

    auto signingOut = runLogoutFromTap(*container);
    ASSERT_TRUE(waitFor([&] { return signingOut.isReady(); }));
    AppRouter::loginRouterConfig(*container)->go("/login");
    ASSERT_TRUE(waitFor([&] { return loginPage() != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(signInToTheProgram());
    ASSERT_TRUE(waitFor([&] { return mapped("aboutYou.card") != nullptr; }));
    // A's join answers while B is home.
    const gint64 until = g_get_monotonic_time() + 4 * G_USEC_PER_SEC;
    waitFor([&] { return location() != "/" || g_get_monotonic_time() > until; });
    EXPECT_EQ(location(), "/") << "no redirect meant for A";
    EXPECT_EQ(mapped(AboutYouPage::kName), nullptr);

    // B's own questions: B's member, none of A's roles or places.
    press("aboutYou.card.start");
    ASSERT_TRUE(waitFor([&] { return location() == "/about-you" && frame() != nullptr; }));
    ASSERT_TRUE(waitFor([&] { return flow().userId.has_value(); }));
    EXPECT_EQ(flow().userId, std::optional<std::string>(devserver::demoMemberId(devserver::kDemoMemberName)));
    EXPECT_TRUE(flow().places.empty());
    EXPECT_FALSE(flow().has(ProfessionalRole::practiceOwner));
    EXPECT_EQ(mapped("aboutYou.place.studyClub." + devserver::demoId("organization", "lakeside-study-club")), nullptr);
}

}  // namespace
