// The spaces as the signed-in application reads them: built and wired as
// the start-up does, in a real window, against the local backend. The demo
// member signs in through the login page; the space list then answers the
// Endodontics Forum by id, a case posted into it notifies her followers,
// and her rights differ between a space she owns and one she only belongs
// to. And a list answered late, after she signed out and another member
// signed in, is dropped.
#include "tests/app/config/quorvane_app/app_journey.h"

#include "app/config/quorvane_app/production_wiring.h"
#include "app/config/quorvane_app/quorvane_app.h"
#include "app/config/quorvane_app/session_services.h"
#include "app/core/buses/app_buses.h"
#include "app/providers/spaces/space_by_id.h"
#include "app/providers/spaces/space_permission_providers.h"
#include "app/providers/spaces/spaces_data_provider.h"
#include "app/providers/user/user_lookups.h"
#include "app/services/auth/session/session_end.h"
#include "app/views/auth/login/login_page.h"
#include "app/views/auth/login/sign_in_form.h"
#include "app/views/postable/postable_controller.h"
#include "app/views/shared/widgets/c_button.h"
#include "app/views/shared/widgets/input_field.h"
#include "app/views/shared/widgets/password_field.h"
#include "devserver/areas/spaces/spaces_api.h"
#include "devserver/server/demo_seed.h"
#include "tests/platform/image/image_fixtures.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

class SpacesJourneyTest : public AppJourneyTest {
protected:
    void SetUp() override {
        AuthViewTest::SetUp();
        wireAsTheStartUp(true);
    }
    void start() { openTheApp(1200, 860, {appBusesProvider.overrideWithValue(std::make_shared<AppBuses>())}); }
    // Runs the loop without waiting for answers still held by the backend.
    bool runOpen(const std::function<bool()>& done, int steps = 1500) {
        for (int i = 0; i < steps && !done(); ++i) {
            if (loop.runUntil(done, std::chrono::milliseconds(5))) break;
            loop.advanceOpen(std::chrono::milliseconds(100));
            while (gtk_events_pending()) gtk_main_iteration_do(false);
        }
        return done();
    }
    std::vector<std::string> listedIds() {
        std::vector<std::string> ids;
        const auto v = platform::read(*container, spacesDataProvider);
        if (v.valueOrNull())
            for (const auto& s : *v.valueOrNull()) ids.push_back(s.id);
        return ids;
    }
    template <class P>
    std::optional<bool> answered(const P& p) {
        const auto v = platform::read(*container, p);
        if (v.isLoading() || !v.valueOrNull()) return std::nullopt;
        return *v.valueOrNull();
    }
};

TEST_F(SpacesJourneyTest, SignedInTheSpaceListAnswersBySpaceNotifiesFollowersAndRightsFollowTheRole) {
    start();
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage());

    // The member's space list, as the spaces page loads it.
    const std::string endo = devserver::demoSpaceId("endo-forum");
    auto spaces = platform::listen(*container, spacesDataProvider, [](auto*, auto&) {});
    ASSERT_TRUE(runAdvancing([&] { return platform::read(*container, spaceByIdProvider(endo)).has_value(); }));
    EXPECT_EQ(platform::read(*container, spaceByIdProvider(endo))->name, "Endodontics Forum");
    EXPECT_GE(requestsTo("GET /spaces 200", 1), 1u);

    // A case into the forum, a public space: the member's followers hear of it.
    auto posts = platform::listen(*container, postableControllerProvider, [](auto*, auto&) {});
    ASSERT_TRUE(runAdvancing([&] { return !platform::read(*container, currentUserFollowerUIDsProvider).empty(); }));
    const std::size_t noticesBefore = requestsTo("POST /notifications ");
    CaseCreateRequest request;
    CaseFields f;
    f.id = "5b0f2c1e-8a4d-4f7e-9c3b-2d1e0f9a8b71";
    f.ownerId = devserver::demoMemberId("dana-reyes");
    f.title = "Calcified canal";
    f.description = "Negotiated with a 6 file.";
    f.published = true;
    request.theCase = CaseModel(f);
    request.attestation = PhiAttestation::deidentified;
    request.files = {PickedFile::inMemory("/picked/canal.jpg", quorvane::testing::splitJpeg(320, 240),
                                          std::string("image/jpeg"))};
    auto created = platform::notifier(*container, postableControllerProvider)->createCaseMultiSpace(request, {endo});
    ASSERT_TRUE(runAdvancing([&] { return created.isReady(); }));
    ASSERT_FALSE(created.hasError());
    EXPECT_EQ(created.get().successCount, 1);
    EXPECT_TRUE(runAdvancing([&] { return requestsTo("POST /notifications ") > noticesBefore; }));

    // Her rights: the owner manages the club she owns, a plain member not
    // the forum.
    const std::string own = devserver::demoSpaceId("implant-study-club");
    auto ownRight = platform::listen(*container, canManageSpaceProvider(own), [](auto*, auto&) {});
    auto plainRight = platform::listen(*container, canManageSpaceProvider(endo), [](auto*, auto&) {});
    ASSERT_TRUE(runAdvancing([&] {
        return answered(canManageSpaceProvider(own)).has_value() && answered(canManageSpaceProvider(endo)).has_value();
    }));
    EXPECT_EQ(answered(canManageSpaceProvider(own)), std::optional<bool>(true));
    EXPECT_EQ(answered(canManageSpaceProvider(endo)), std::optional<bool>(false));
    EXPECT_EQ(requestsTo("GET /api/spaces/" + own + "/membership/" + devserver::demoMemberId("dana-reyes") + " 200"), 1u);
    // Her loaded profile says she is not staff: no administrator lookup.
    EXPECT_EQ(requestsTo("GET /sso/admin/users/"), 0u);
}

// One process, two members, the backend's own hold: the demo member's list
// is asked again and its answer held back; she signs out and Marcus Chen
// signs in through the login page; her late answer is dropped and his list
// holds none of her spaces.
TEST_F(SpacesJourneyTest, AListAnsweredAfterTheMemberChangedIsDropped) {
    // Long enough for a sign-out and a sign-in on a slow machine.
    constexpr int kHeldFor = 30000;
    start();
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage());
    const std::string personal = devserver::demoSpaceId("reyes-dental");
    auto spaces = platform::listen(*container, spacesDataProvider, [](auto*, auto&) {});
    ASSERT_TRUE(runAdvancing([&] {
        const auto ids = listedIds();
        return std::find(ids.begin(), ids.end(), personal) != ids.end();
    }));

    server->faults().delayNext("GET", "/spaces", std::chrono::milliseconds(kHeldFor), 1);
    const auto heldSince = std::chrono::steady_clock::now();
    platform::invalidate(*container, spacesDataProvider);
    runOpen([] { return false; });
    auto signingOut = runLogoutFromTap(*container);
    ASSERT_TRUE(runOpen([&] { return loginPage() != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(submitSignIn("marcus.chen@quorvane.test"));
    ASSERT_TRUE(runOpen([&] { return onScreen("main-page") != nullptr; }));
    // The switch happened while her answer was still held.
    ASSERT_LT(std::chrono::steady_clock::now() - heldSince, std::chrono::milliseconds(kHeldFor));

    auto again = platform::listen(*container, spacesDataProvider, [](auto*, auto&) {});
    const std::string endo = devserver::demoSpaceId("endo-forum");
    ASSERT_TRUE(runOpen([&] {
        return std::chrono::steady_clock::now() - heldSince > std::chrono::milliseconds(kHeldFor + 500) &&
               !platform::read(*container, spacesDataProvider).isLoading();
    }, 30000));
    const auto ids = listedIds();
    EXPECT_NE(std::find(ids.begin(), ids.end(), endo), ids.end());
    EXPECT_EQ(std::find(ids.begin(), ids.end(), personal), ids.end());
    EXPECT_FALSE(platform::read(*container, spaceByIdProvider(personal)).has_value());
    EXPECT_TRUE(signingOut.isReady());
}

}  // namespace
