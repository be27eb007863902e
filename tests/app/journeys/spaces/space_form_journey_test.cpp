// Creating and editing a space through the wired application in a real
// window, against the local backend: the administrator signs in through
// the login page, goes Admin, Spaces, create, saves the defaults, then
// claims the new space's handle on its details tab; a plain member who
// follows a link to the create page is turned away.
#include "tests/app/config/quorvane_app/app_journey.h"

#include <gtkmm/entry.h>
#include <gtkmm/textview.h>

#include <set>

#include "app/config/quorvane_app/production_wiring.h"
#include "app/config/quorvane_app/quorvane_app.h"
#include "app/config/quorvane_app/session_services.h"
#include "app/config/router/app_router.h"
#include "app/config/router/records/admin.h"
#include "app/config/router/records/spaces.h"
#include "app/core/buses/app_buses.h"
#include "app/providers/spaces/spaces_data_provider.h"
#include "app/views/admin/dashboard/admin_dashboard_page.h"
#include "app/views/auth/login/login_page.h"
#include "app/views/auth/login/sign_in_form.h"
#include "app/views/main/nav/c_nav_item.h"
#include "app/views/shared/widgets/c_button.h"
#include "app/views/shared/widgets/input_field.h"
#include "app/views/shared/widgets/password_field.h"
#include "app/views/spaces/details_form/space_details_form.h"
#include "app/views/spaces/details_form/space_handle_field.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/widgets/gtk_test_support.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

bool hasLabel(Gtk::Widget* root, const std::string& text) {
    if (root == nullptr) return false;
    if (auto* l = dynamic_cast<Gtk::Label*>(root); l && l->get_text() == text) return true;
    if (auto* c = dynamic_cast<Gtk::Container*>(root))
        for (Gtk::Widget* child : c->get_children())
            if (hasLabel(child, text)) return true;
    return false;
}

class SpaceFormJourneyTest : public AppJourneyTest {
protected:
    void SetUp() override {
        AuthViewTest::SetUp();
        wireAsTheStartUp(true);
        // Every snackbar that shows, however briefly.
        beforeAdvance = [this] {
            if (platform::SnackbarHost* host = platform::SnackbarHost::root()) {
                const std::string m = host->currentMessage();
                if (!m.empty()) snacks.insert(m);
            }
        };
    }
    void start() { openTheApp(1280, 900, {appBusesProvider.overrideWithValue(std::make_shared<AppBuses>())}); }
    void signInAs(const std::string& email) { ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage(email)); }
    bool sawSnack(const std::string& text) {
        return runAdvancing([&] {
            beforeAdvance();
            return snacks.count(text) > 0;
        });
    }
    void press(const std::string& name) {
        ASSERT_TRUE(runAdvancing([&] { return onScreen(name) != nullptr; })) << name;
        auto* button = dynamic_cast<Gtk::Button*>(onScreen(name));
        ASSERT_NE(button, nullptr) << name;
        button->clicked();
    }
    void shot(const std::string& name) {
        viewtest::paintFrames(*window, loop, 2);
        viewtest::screenshot(*window, uitest::screenshotDir() + "/" + name + ".png");
    }
    std::set<std::string> snacks;
};

TEST_F(SpaceFormJourneyTest, TheAdministratorCreatesASpaceFromTheConsoleAndClaimsItsHandle) {
    start();
    signInAs("alex.morgan@quorvane.test");
    ASSERT_TRUE(runAdvancing([&] { return onScreen("desktop-rail-admin") != nullptr; }));
    dynamic_cast<CNavItem*>(onScreen("desktop-rail-admin"))->activate();
    ASSERT_TRUE(runAdvancing([&] { return onScreen("admin-dashboard-content") != nullptr; }));
    dynamic_cast<AdminDashboardContent*>(onScreen("admin-dashboard-content"))->selectTab("Spaces");
    press("admin-spaces-create");

    CreateSpacePage* page = nullptr;
    ASSERT_TRUE(runAdvancing([&] {
        page = dynamic_cast<CreateSpacePage*>(onScreen("create-space-page"));
        return page && page->form() && page->form()->body()->formShown();
    }));
    EXPECT_EQ(AppRouter::authenticatedRouterConfig(*container)->location(), "/create-space");
    SpaceDetailsFormBody* form = page->form()->body();
    form->nameEntry()->set_text("Night Owls Endo");
    form->descriptionView()->get_buffer()->set_text("Late cases, shared and discussed.");
    shot("space_form_create");
    auto spaces = platform::listen(*container, spacesDataProvider, [](auto*, auto&) {});
    form->submitButton()->clicked();
    ASSERT_TRUE(sawSnack("Space created successfully!"));
    EXPECT_GE(requestsTo("POST /spaces 200", 1), 1u);
    EXPECT_TRUE(runAdvancing([&] { return onScreen("create-space-page") == nullptr; }));

    // The defaults: a listed study club anyone joins.
    std::optional<SpaceModel> made;
    ASSERT_TRUE(runAdvancing([&] {
        const auto v = platform::read(*container, spacesDataProvider);
        if (const auto* list = v.valueOrNull())
            for (const auto& s : *list)
                if (s.name == "Night Owls Endo") made = s;
        return made.has_value();
    }));
    EXPECT_EQ(made->templateId, std::string("study_club"));
    EXPECT_EQ(made->visibility, "public");
    EXPECT_FALSE(made->isPrivate);

    // Its details tab: the handle, claimed by the owner.
    AdminSpaceDetailPageRoute route;
    route.spaceId = made->id;
    route.tab = "details";
    AppRouter::authenticatedRouterConfig(*container)->push(route.location()).ignore();
    ASSERT_TRUE(runAdvancing([&] { return onScreen("space_handle_input") != nullptr; }));
    auto* field = dynamic_cast<SpaceHandleField*>(onScreen("space_handle_field"));
    ASSERT_NE(field, nullptr);
    field->entry()->set_text("Night_Owls");
    ASSERT_TRUE(runAdvancing([&] { return field->availability() == HandleAvailability::available; }));
    EXPECT_EQ(field->hintText(), "@night_owls is available.");
    shot("space_form_edit_handle");
    field->saveButton()->clicked();
    ASSERT_TRUE(sawSnack("This space is now @night_owls"));
    EXPECT_EQ(field->savedHandle(), std::string("night_owls"));
    EXPECT_GE(requestsTo("PUT /spaces/" + made->id + "/handle 200", 1), 1u);
}

TEST_F(SpaceFormJourneyTest, APlainMemberFollowingALinkToTheCreatePageIsTurnedAway) {
    start();
    signInAs(kDemoEmail);
    AppRouter::authenticatedRouterConfig(*container)->push(CreateSpacePageRoute{}.location()).ignore();
    ASSERT_TRUE(runAdvancing([&] { return hasLabel(onScreen("permission-denied"), kCreateSpaceDenied); }));
    ASSERT_TRUE(sawSnack(kCreateSpaceDeniedSnack));
    auto* page = dynamic_cast<CreateSpacePage*>(onScreen("create-space-page"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->form(), nullptr);
    shot("space_form_denied");
}

}  // namespace
