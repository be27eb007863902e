// The shared profile pickers in the application's window, built as main()
// builds it, against the local backend in this process: the demo member
// signs in and opens "/dev/profile-fields"; she finds her school by its
// city and picks it, claims a new handle and sees her profile link with it
// (the backend holds it); the member tiles' school list is the pickers'
// one; and the delete-account confirmation turns its
// button on only for DELETE. Controls are pressed through their accessible
// actions, as an assistive technology does.
#include "tests/app/views/auth/auth_view_test_support.h"

#include <atk/atk.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>

#include "app/api/endpoints.h"
#include "app/config/quorvane_app/production_wiring.h"
#include "app/config/quorvane_app/quorvane_app.h"
#include "app/providers/user/current_user_controller.h"
#include "app/views/auth/login/sign_in_form.h"
#include "app/views/profile/widgets/profile_fields_dev_page.h"
#include "app/views/shared/user/user_view_seams.h"
#include "app/views/shared/widgets/c_button.h"
#include "app/views/shared/widgets/input_field.h"
#include "app/views/shared/widgets/password_field.h"
#include "app/widgets/dental_school/dental_school_selector_compact.h"
#include "app/widgets/profile/shared/handle_settings_field.h"
#include "devserver/areas/dental_schools/dental_schools_api.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

class ProfileFieldsJourneyTest : public AuthViewTest {
protected:
    Gtk::Widget* onScreen(const std::string& name) {
        auto all = viewtest::findAll(window.get(), name);
        return all.empty() ? nullptr : all.front();
    }
    LoginPage* loginPage() { return dynamic_cast<LoginPage*>(onScreen("login-page")); }
    ProfileFieldsDevPage* page() { return dynamic_cast<ProfileFieldsDevPage*>(onScreen("profile-fields-dev-page")); }
    void press(Gtk::Widget* widget) {
        ASSERT_NE(widget, nullptr);
        viewtest::pressAccessibly(*widget, loop);
    }
    void signInAndOpenTheDevPage() {
        wiredOverrides = arrivedAreaOverrides();
        addArrivedLoginHooks(loginHooks);
        openStore();
        store->setBool("IS_FIRST_TIME", false).ignore();
        loop.runUntilIdle();
        makeContainer();
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1200, 1400);
        window->show();
        mountQuorvaneApp(*window, *container);
        window->present();
        viewtest::settle(loop);
        ASSERT_TRUE(viewtest::runUntil(loop, [&] { return loginPage() != nullptr; }));
        SignInForm& signIn = loginPage()->signInForm();
        signIn.emailField().setText(kDemoEmail);
        signIn.passwordField().setText(kDemoPassword);
        signIn.submitButton().clicked();
        ASSERT_TRUE(runAdvancing([&] { return loginPage() == nullptr; }));
        AppRouter::authenticatedRouterConfig(*container)->go("/dev/profile-fields");
        ASSERT_TRUE(runAdvancing([&] { return page() != nullptr; }));
    }
};

TEST_F(ProfileFieldsJourneyTest, ASchoolFoundByCityIsPickedAndAHandleIsClaimed) {
    signInAndOpenTheDevPage();
    auto* schools = dynamic_cast<DentalSchoolSelectorCompact*>(onScreen("dental_school_selector"));
    ASSERT_NE(schools, nullptr);
    ASSERT_TRUE(runAdvancing([&] { return schools->header()->get_visible(); }));
    press(schools->header());
    ASSERT_TRUE(schools->expanded());
    schools->searchField()->set_text("ann arbor");
    viewtest::settle(loop, 2);
    const auto found = schools->visibleSchools();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].id, devserver::dentalSchoolId("umich"));
    if (std::getenv("QUORVANE_SCREENSHOT_DIR")) viewtest::paintFrames(*window, loop, 24);
    viewtest::screenshotIfAsked(*window, "profile_fields_school_search");
    ASSERT_TRUE(schools->pick(found[0].id));
    viewtest::settle(loop, 2);
    EXPECT_FALSE(schools->expanded());
    EXPECT_EQ(page()->echo("school"), "University of Michigan School of Dentistry (Ann Arbor, MI)");
    // The member tiles' seam reads the same shared list: the first 200 schools.
    const auto tilesSchools = platform::read(*container, dentalSchoolsSeamProvider);
    ASSERT_TRUE(tilesSchools.has_value());
    EXPECT_EQ(tilesSchools->size(), 200u);

    HandleSettingsField* handle = page()->handleField();
    ASSERT_NE(handle, nullptr);
    ASSERT_TRUE(runAdvancing([&] { return handle->entry()->get_sensitive() && handle->savedHandle().has_value(); }));
    EXPECT_EQ(*handle->savedHandle(), "dana_reyes");
    handle->entry()->set_text("Dana_Smiles");
    ASSERT_TRUE(runAdvancing([&] { return handle->availability() == HandleAvailability::available; }));
    EXPECT_EQ(handle->entry()->get_text(), "dana_smiles");
    press(onScreen("handle_settings_save"));
    ASSERT_TRUE(runAdvancing([&] { return handle->savedHandle() == std::optional<std::string>("dana_smiles"); }));
    ASSERT_TRUE(runAdvancing([&] { return page()->echo("handle").find("/@dana_smiles") != std::string::npos; }));
    EXPECT_EQ(handle->supportingText(), Endpoints::publicProfileLink("dana_smiles"));
    EXPECT_FALSE(handle->canSave());
    if (std::getenv("QUORVANE_SCREENSHOT_DIR")) {
        int x = 0, y = 0;
        handle->translate_coordinates(*page()->get_child(), 0, 0, x, y);
        page()->get_vadjustment()->set_value(std::max(0, y - 200));
        viewtest::paintFrames(*window, loop, 24);
    }
    viewtest::screenshotIfAsked(*window, "profile_fields_handle_claimed");
    // The backend holds it: the member read again carries it.
    ASSERT_TRUE(runAdvancing([&] {
        auto member = platform::read(*container, currentUserControllerProvider);
        return member.hasValue() && *member.value() && (*member.value())->handle == std::optional<std::string>("dana_smiles");
    }));
}

TEST_F(ProfileFieldsJourneyTest, TheDeleteButtonTurnsOnOnlyForDelete) {
    signInAndOpenTheDevPage();
    press(onScreen("dev_delete_account"));
    ASSERT_TRUE(runAdvancing([&] { return onScreen("deleteAccount.confirmField") != nullptr; }));
    auto* field = dynamic_cast<Gtk::Entry*>(onScreen("deleteAccount.confirmField"));
    auto* confirm = dynamic_cast<Gtk::Button*>(onScreen("deleteAccount.confirmButton"));
    ASSERT_NE(field, nullptr);
    ASSERT_NE(confirm, nullptr);
    EXPECT_FALSE(confirm->get_sensitive());
    for (const char* text : {"DELET", "DELETE!", "delete now"}) {
        field->set_text(text);
        viewtest::settle(loop, 1);
        EXPECT_FALSE(confirm->get_sensitive()) << text;
    }
    field->set_text("  delete ");
    viewtest::settle(loop, 1);
    EXPECT_TRUE(confirm->get_sensitive());
    if (std::getenv("QUORVANE_SCREENSHOT_DIR")) viewtest::paintFrames(*window, loop, 24);
    viewtest::screenshotIfAsked(*window, "profile_fields_delete_dialog");
    press(confirm);
    ASSERT_TRUE(runAdvancing([&] { return page()->echo("delete") == "confirmed"; }));
    EXPECT_EQ(onScreen("deleteAccount.confirmField"), nullptr);
}

}  // namespace
