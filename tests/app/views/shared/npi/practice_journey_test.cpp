// The practice journeys in the application's window, built as main()
// builds it, against the local backend in this process: the demo member
// signs in, opens "/dev/npi", imports two locations of an NPI record with a
// role each through the selection dialog, pressing rows and buttons as an
// assistive technology does, and the backend holds both; then in the
// practice search she widens her Lakeside Dental position with Apply to
// All, and the backend holds the membership over exactly the ids sent.
#include "tests/app/views/auth/auth_view_test_support.h"

#include <atk/atk.h>
#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/scrolledwindow.h>

#include "app/config/quorvane_app/production_wiring.h"
#include "app/config/quorvane_app/quorvane_app.h"
#include "app/services/practice/membership_list_seams.h"
#include "app/views/auth/login/sign_in_form.h"
#include "app/views/shared/npi/practice_import_dev_section.h"
#include "app/views/shared/widgets/c_button.h"
#include "app/views/shared/widgets/input_field.h"
#include "app/views/shared/widgets/password_field.h"
#include "app/widgets/practice/practice_search_widget.h"
#include "devserver/areas/practices/practices_api.h"
#include "devserver/server/demo_seed.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

class PracticeJourneyTest : public AuthViewTest {
protected:
    Gtk::Widget* onScreen(const std::string& name) {
        auto all = viewtest::findAll(window.get(), name);
        return all.empty() ? nullptr : all.front();
    }
    LoginPage* loginPage() { return dynamic_cast<LoginPage*>(onScreen("login-page")); }
    std::string accessibleName(Gtk::Widget& widget) {
        AtkObject* a = gtk_widget_get_accessible(widget.gobj());
        return a && atk_object_get_name(a) ? atk_object_get_name(a) : "";
    }
    // Presses a control by its accessible's first action, after checking
    // that the name it announces ends in what the press does.
    void press(const std::string& name, const std::string& nameEnd) {
        Gtk::Widget* widget = onScreen(name);
        ASSERT_NE(widget, nullptr) << name;
        const std::string announced = accessibleName(*widget);
        EXPECT_GE(announced.size(), nameEnd.size());
        EXPECT_EQ(announced.substr(announced.size() - std::min(announced.size(), nameEnd.size())), nameEnd) << announced;
        viewtest::pressAccessibly(*widget, loop);
    }
    std::vector<OrganizationMembershipModel> memberships() {
        auto v = platform::read(*container, userPracticeMembershipsProvider);
        return v.hasValue() && !v.isLoading() ? *v.value() : std::vector<OrganizationMembershipModel>{};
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
        AppRouter::authenticatedRouterConfig(*container)->go("/dev/npi");
        ASSERT_TRUE(runAdvancing([&] { return onScreen("practice-import-dev") != nullptr; }));
    }
};

TEST_F(PracticeJourneyTest, TwoRecordLocationsAreImportedWithARoleEach) {
    signInAndOpenTheDevPage();
    auto* npi = dynamic_cast<Gtk::Entry*>(onScreen("npi-import-number"));
    ASSERT_NE(npi, nullptr);
    // The five-address record: none of its practices is the member's yet.
    npi->set_text("1554433221");
    press("npi-import-start", "Import practice locations");
    ASSERT_TRUE(runAdvancing([&] { return onScreen("npi-location-row-4") != nullptr; }));
    EXPECT_EQ(dynamic_cast<Gtk::Label*>(onScreen("npi-selected-count"))->get_text(), "5 selected");
    for (const char* row : {"npi-location-row-1", "npi-location-row-3", "npi-location-row-4"})
        press(row, ", selected. Tap to leave it out");
    ASSERT_TRUE(runAdvancing([&] {
        auto* count = dynamic_cast<Gtk::Label*>(onScreen("npi-selected-count"));
        return count && count->get_text() == "2 selected";
    }));
    viewtest::screenshotIfAsked(*window, "practice_journey_selection");
    press("npi-next", "Next: Assign Roles (2)");
    ASSERT_TRUE(runAdvancing([&] { return onScreen("npi-role-0") != nullptr && onScreen("npi-role-2") != nullptr; }));
    EXPECT_EQ(onScreen("npi-role-1"), nullptr);
    EXPECT_NE(onScreen("npi-missing-roles"), nullptr);
    dynamic_cast<Gtk::ComboBoxText*>(onScreen("npi-role-0"))->set_active_id("owner");
    viewtest::settle(loop, 2);
    dynamic_cast<Gtk::ComboBoxText*>(onScreen("npi-role-2"))->set_active_id("associate");
    ASSERT_TRUE(runAdvancing([&] { return onScreen("npi-missing-roles") == nullptr; }));
    viewtest::screenshotIfAsked(*window, "practice_journey_roles");
    press("npi-import", "Import 2 Locations");
    ASSERT_TRUE(runAdvancing([&] {
        auto* status = dynamic_cast<Gtk::Label*>(onScreen("npi-import-status"));
        return status && status->get_text() == "Imported 2, skipped 0";
    }));
    EXPECT_EQ(onScreen("npi-location-selection"), nullptr);
    EXPECT_EQ(requestsTo("POST /api/practices/import-from-npi"), 1u);

    // The backend holds both, read back through the member's list.
    auto keep = platform::listen(*container, userPracticeMembershipsProvider, [](const auto*, const auto&) {}, false);
    ASSERT_TRUE(runAdvancing([&] {
        // Owner at the practice the record names first, associate at the
        // one made from its third address; her Lakeside position besides.
        int found = 0;
        for (const auto& m : memberships()) {
            if (m.organizationId == devserver::practiceId("liu-dental-group-downtown"))
                found += m.roleType == OrganizationRoleType::owner ? 1 : 0;
            else if (m.organizationId != devserver::practiceId("lakeside-dental-ypsilanti") &&
                     m.organizationId != devserver::practiceId("reyes-family-dentistry"))
                found += m.roleType == OrganizationRoleType::associate ? 1 : 0;
        }
        return found == 2;
    })) << [&] {
        std::string out;
        for (const auto& m : memberships()) out += m.organizationId + ":" + std::string(m.roleType.value()) + " ";
        return out;
    }();
}

TEST_F(PracticeJourneyTest, ARecordThatCannotBeReadOffersRetry) {
    signInAndOpenTheDevPage();
    auto* npi = dynamic_cast<Gtk::Entry*>(onScreen("npi-import-number"));
    ASSERT_NE(npi, nullptr);
    EXPECT_EQ(onScreen("npi-import-retry"), nullptr);
    // Well formed, but the registry has no such provider.
    npi->set_text("1555666779");
    press("npi-import-start", "Import practice locations");
    ASSERT_TRUE(runAdvancing([&] { return onScreen("npi-import-retry") != nullptr; }))
        << dynamic_cast<Gtk::Label*>(onScreen("npi-import-status"))->get_text();
    EXPECT_EQ(onScreen("npi-location-row-0"), nullptr);

    // The number put right, Retry reads the record again.
    npi->set_text("1554433221");
    press("npi-import-retry", "Retry");
    ASSERT_TRUE(runAdvancing([&] { return onScreen("npi-location-row-4") != nullptr; }));
    EXPECT_EQ(onScreen("npi-import-retry"), nullptr);
}

TEST_F(PracticeJourneyTest, ApplyToAllWidensThePositionToTheChain) {
    signInAndOpenTheDevPage();
    auto* search = dynamic_cast<PracticeSearchWidget*>(onScreen("practice-search"));
    ASSERT_NE(search, nullptr);
    search->field().set_text("lakeside");
    ASSERT_TRUE(runAdvancing([&] { return onScreen("practice-apply-all") != nullptr; }));
    ASSERT_TRUE(runAdvancing([&] {
        auto* subtitle = dynamic_cast<Gtk::Label*>(onScreen("practice-group-subtitle"));
        return subtitle && subtitle->get_text() == "Associate at 1 location, 2 additional";
    }));
    for (Gtk::Widget* up = search->get_parent(); up; up = up->get_parent()) {
        auto* scroll = dynamic_cast<Gtk::ScrolledWindow*>(up);
        if (!scroll || !scroll->get_child()) continue;
        int x = 0, y = 0;
        if (search->translate_coordinates(*scroll->get_child(), 0, 0, x, y)) scroll->get_vadjustment()->set_value(y);
        viewtest::settle(loop, 2);
        break;
    }
    viewtest::screenshotIfAsked(*window, "practice_journey_search");
    press("practice-apply-all", "Apply to All");
    ASSERT_TRUE(runAdvancing([&] { return onScreen("apply-all-confirm") != nullptr; }));
    press("apply-all-confirm", "Apply to All");
    ASSERT_TRUE(runAdvancing([&] { return requestsTo("PATCH /api/users/") >= 1; }));

    auto keep = platform::listen(*container, userPracticeMembershipsProvider, [](const auto*, const auto&) {}, false);
    const std::vector<std::string> sent{devserver::practiceId("lakeside-dental"),
                                        devserver::practiceId("lakeside-dental-saline"),
                                        devserver::practiceId("lakeside-dental-ypsilanti")};
    ASSERT_TRUE(runAdvancing([&] {
        for (const auto& m : memberships())
            if (m.organizationId == devserver::practiceId("lakeside-dental"))
                return m.membershipScope == MembershipScope::selectedLocations && m.selectedLocationIds == sent;
        return false;
    })) << [&] {
        std::string out;
        for (const auto& m : memberships()) {
            out += m.organizationId + ":" + std::string(m.membershipScope.wireValue()) + "[";
            for (const auto& id : m.selectedLocationIds) out += id + ",";
            out += "] ";
        }
        return out;
    }();
    EXPECT_EQ(requestsTo("PATCH /api/users/"), 1u);
}

}  // namespace
