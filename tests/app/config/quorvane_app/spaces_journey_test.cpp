// The spaces as the signed-in application reads them: built and wired as
// the start-up does, in a real window, against the local backend. The demo
// member signs in through the login page; the space list then answers the
// Endodontics Forum by id, a case posted into it notifies her followers,
// and her rights differ between a space she owns and one she only belongs
// to.
#include "../../views/auth/auth_view_test_support.h"

#include "app/config/quorvane_app/production_wiring.h"
#include "app/config/quorvane_app/quorvane_app.h"
#include "app/config/quorvane_app/session_services.h"
#include "app/core/buses/app_buses.h"
#include "app/providers/spaces/space_by_id.h"
#include "app/providers/spaces/space_permission_providers.h"
#include "app/providers/spaces/spaces_data_provider.h"
#include "app/providers/user/user_lookups.h"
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

class SpacesJourneyTest : public AuthViewTest {
protected:
    void SetUp() override {
        AuthViewTest::SetUp();
        wiredOverrides = arrivedAreaOverrides();
        addArrivedLoginHooks(loginHooks);
        wiredOverrides.push_back(sessionServicesProvider.overrideWithValue(
            std::shared_ptr<const SessionServices>(std::make_shared<SessionServices>(SessionServices::emptySlots()))));
        openStore();
        store->setBool("IS_FIRST_TIME", false).ignore();
        loop.runUntilIdle();
    }
    Gtk::Widget* onScreen(const std::string& name) {
        auto all = viewtest::findAll(window.get(), name);
        return all.empty() ? nullptr : all.front();
    }
    LoginPage* loginPage() { return dynamic_cast<LoginPage*>(onScreen("login-page")); }
    template <class P>
    std::optional<bool> answered(const P& p) {
        const auto v = platform::read(*container, p);
        if (v.isLoading() || !v.valueOrNull()) return std::nullopt;
        return *v.valueOrNull();
    }
};

TEST_F(SpacesJourneyTest, SignedInTheSpaceListAnswersBySpaceNotifiesFollowersAndRightsFollowTheRole) {
    makeContainer({appBusesProvider.overrideWithValue(std::make_shared<AppBuses>())});
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(1200, 860);
    window->show();
    mountQuorvaneApp(*window, *container);
    window->present();
    viewtest::settle(loop);
    ASSERT_TRUE(viewtest::runUntil(loop, [&] { return loginPage() != nullptr; }));
    SignInForm& form = loginPage()->signInForm();
    form.emailField().setText(kDemoEmail);
    form.passwordField().setText(kDemoPassword);
    form.submitButton().clicked();
    ASSERT_TRUE(runAdvancing([&] { return onScreen("main-page") != nullptr; }));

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

}  // namespace
