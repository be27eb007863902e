// An invitation link opened signed out, end to end: the application built
// and wired as main() does, in a real window, against the local backend
// program, with another process reading the window over the accessibility
// bus. A live seeded invitation opens on its first step; an expired and an
// accepted one show their error views; after three server errors "Retry"
// loads the invitation.
#include "tests/app/config/quorvane_app/program_journey.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "app/config/router/app_router.h"
#include "app/views/auth/invite_registration/invite_registration_page.h"
#include "devserver/areas/invites/invites_api.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

class InviteRegistrationJourneyTest : public ProgramJourneyTest {
protected:
    void SetUp() override {
        programSettings = {"--test-faults"};
        ProgramJourneyTest::SetUp();
    }
    InviteRegistrationPage* page() {
        return dynamic_cast<InviteRegistrationPage*>(onScreen(InviteRegistrationPage::kName));
    }
    void openInvitation(const std::string& seed) {
        AppRouter::loginRouterConfig(*container)->go("/invite/" + devserver::demoInviteId(seed));
        ASSERT_TRUE(waitFor([&] { return page() != nullptr; }));
    }
    bool settledOn(InviteRegistrationView view) {
        return waitFor([&] { return page() && page()->view() == view; });
    }
    void faultPublicReads(int count) {
        httplib::Client client("127.0.0.1", port);
        auto res = client.Post("/test/faults",
                               nlohmann::ordered_json{{"method", "GET"}, {"route", "/public/invites/:id"},
                                                      {"status", 503}, {"count", count}}
                                   .dump(),
                               "application/json");
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200);
    }
};

TEST_F(InviteRegistrationJourneyTest, SignedOutTheLinkOpensTheFirstStepAndDeadOnesTheirViews) {
    wireAsTheStartUp(true);
    openTheApp(1440, 900);
    ASSERT_TRUE(waitFor([&] { return loginPage() != nullptr; }));

    openInvitation("new-dentist");
    ASSERT_TRUE(settledOn(InviteRegistrationView::steps));
    ASSERT_TRUE(page()->controller().isCurrentStep(InviteOnboardingStep::welcome));
#ifdef QUORVANE_ATSPI_TREE_PROBE
    auto nodes = overTheBus();
    EXPECT_TRUE(named(nodes, "Grace Liu invited you to Quorvane.")) << listOf(nodes);
    EXPECT_TRUE(named(nodes, "Get started", "push button")) << listOf(nodes);
    EXPECT_TRUE(named(nodes, "I already have an account", "push button")) << listOf(nodes);
#endif
    saveScreenshot("invite-registration-journey-1440");

    openInvitation("new-expired");
    ASSERT_TRUE(settledOn(InviteRegistrationView::error));
#ifdef QUORVANE_ATSPI_TREE_PROBE
    nodes = overTheBus();
    EXPECT_TRUE(named(nodes, "Invitation Expired")) << listOf(nodes);
#endif
    openInvitation("new-accepted");
    ASSERT_TRUE(settledOn(InviteRegistrationView::error));
#ifdef QUORVANE_ATSPI_TREE_PROBE
    nodes = overTheBus();
    EXPECT_TRUE(named(nodes, "Invitation Already Accepted")) << listOf(nodes);
#endif
}

TEST_F(InviteRegistrationJourneyTest, RetryAfterThreeServerErrorsLoadsTheInvitation) {
    wireAsTheStartUp(true);
    openTheApp(1440, 900);
    ASSERT_TRUE(waitFor([&] { return loginPage() != nullptr; }));
    faultPublicReads(3);
    openInvitation("new-dentist");
    ASSERT_TRUE(settledOn(InviteRegistrationView::lookupFailed));
#ifdef QUORVANE_ATSPI_TREE_PROBE
    auto nodes = overTheBus();
    EXPECT_TRUE(named(nodes, "We couldn't load this invitation")) << listOf(nodes);
    EXPECT_TRUE(named(nodes, "Retry", "push button")) << listOf(nodes);
#endif
    auto* retry = dynamic_cast<Gtk::Button*>(onScreen("auth.linkError.primary"));
    ASSERT_NE(retry, nullptr);
    retry->clicked();
    ASSERT_TRUE(settledOn(InviteRegistrationView::steps));
}

}  // namespace
