// The roadmap journey in the application's window against the local backend
// running in this process: a visitor opens the roadmap, taps "Sign in to
// vote", signs in with the demo account, lands back on the roadmap, votes,
// and the count stays after a pull-to-refresh.
#include "tests/app/config/quorvane_app/app_journey.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "app/config/quorvane_app/production_wiring.h"
#include "app/config/quorvane_app/quorvane_app.h"
#include "app/views/auth/login/sign_in_form.h"
#include "app/views/shared/widgets/input_field.h"
#include "app/views/shared/widgets/password_field.h"
#include "app/views/shared/widgets/c_button.h"
#include "devserver/areas/roadmap/roadmap_api.h"
#include "platform/ui/pull_to_refresh.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

class RoadmapJourneyTest : public AppJourneyTest {
protected:
    std::string count(const std::string& id) {
        auto* label = dynamic_cast<Gtk::Label*>(onScreen("roadmap-vote-count-" + id));
        return label ? std::string(label->get_text()) : std::string();
    }
};

TEST_F(RoadmapJourneyTest, SignInToVoteComesBackToTheRoadmapAndTheVoteStays) {
    const std::string item = devserver::demoRoadmapItemId("case-folders");
    wireAsTheStartUp();
    openTheApp(1200, 900);
    ASSERT_TRUE(viewtest::runUntil(loop, [&] { return loginPage() != nullptr; }));

    AppRouter::loginRouterConfig(*container)->go("/roadmap");
    ASSERT_TRUE(runAdvancing([&] { return onScreen("roadmap-signin-vote-" + item) != nullptr; }));
    EXPECT_EQ(onScreen("roadmap-vote-" + item), nullptr);
    const std::string before = count(item);
    ASSERT_FALSE(before.empty());
    viewtest::screenshotIfAsked(*window, "roadmap_journey_signed_out");
    dynamic_cast<Gtk::Button*>(onScreen("roadmap-signin-vote-" + item))->clicked();
    ASSERT_TRUE(runAdvancing([&] { return loginPage() != nullptr; }));

    ASSERT_NO_FATAL_FAILURE(submitSignIn());
    ASSERT_TRUE(runAdvancing([&] { return onScreen("roadmap-vote-" + item) != nullptr; }));
    EXPECT_EQ(AppRouter::authenticatedRouterConfig(*container)->location(), "/roadmap");
    EXPECT_EQ(count(item), before);

    dynamic_cast<Gtk::Button*>(onScreen("roadmap-vote-" + item))->clicked();
    const std::string after = std::to_string(std::stoi(before) + 1);
    viewtest::settle(loop);
    EXPECT_EQ(count(item), after);
    ASSERT_TRUE(runAdvancing([&] { return requestsTo("POST /roadmap/") >= 1; }));
    viewtest::settle(loop);
    EXPECT_EQ(count(item), after);

    auto* pull = dynamic_cast<platform::PullToRefresh*>(onScreen("roadmap-refresh"));
    ASSERT_NE(pull, nullptr);
    auto refreshed = pull->refresh();
    ASSERT_TRUE(runAdvancing([&] { return refreshed.isReady(); }));
    EXPECT_FALSE(refreshed.hasError());
    EXPECT_EQ(count(item), after);
    viewtest::screenshotIfAsked(*window, "roadmap_journey_voted");
}

}  // namespace
