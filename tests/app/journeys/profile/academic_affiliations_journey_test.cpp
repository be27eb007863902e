// A faculty member's affiliation on the Career tab's "Academic" sub-tab, in
// the application wired as main() wires it, against the local backend:
// Helen Brooks opens her affiliation from its card's menu, picks a listed
// title over the one stored by an older form, a department, and gives up
// one of her clinics; the save sends that change, and her own profile's
// Credentials block then shows the new title and only the clinic she kept.
#include "tests/app/config/quorvane_app/app_journey.h"

#include <gdkmm/pixbuf.h>
#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>

#include <mutex>

#include "app/config/router/app_router.h"
#include "app/core/buses/app_buses.h"
#include "app/views/profile/dialogs/faculty_affiliation_dialog.h"
#include "app/views/profile/view/profile_page.h"
#include "app/views/profile/view/profile_settings_page.h"
#include "app/views/profile/widgets/career_tab_content.h"
#include "app/views/shared/widgets/c_tab_bar.h"
#include "app/widgets/profile/shared/academic_affiliation_form_fields.h"
#include "devserver/server/demo_seed.h"
#include "platform/router/router.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/widgets/gtk_test_support.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

// The texts of the visible labels under `root`.
void labelTexts(Gtk::Widget* root, std::vector<std::string>& out) {
    if (!root || !root->get_visible()) return;
    if (auto* l = dynamic_cast<Gtk::Label*>(root)) out.push_back(l->get_text());
    if (auto* c = dynamic_cast<Gtk::Container*>(root))
        for (Gtk::Widget* child : c->get_children()) labelTexts(child, out);
}

class AcademicAffiliationsJourneyTest : public AppJourneyTest {
protected:
    void SetUp() override {
        tuneBackend = [this](devserver::DevServerOptions& options) {
            options.bodyTap = [this](const std::string& m, const std::string& p, const std::string& b) {
                std::lock_guard lock(bodiesMutex);
                bodies.emplace_back(m, p, b);
            };
        };
        AuthViewTest::SetUp();
        wireAsTheStartUp(true);
    }
    void TearDown() override {
        ProfileSettingsPage::setCareerTabBuilder(nullptr);
        AuthViewTest::TearDown();
    }
    platform::Router& router() { return *AppRouter::authenticatedRouterConfig(*container); }
    template <class W>
    W* mapped(const std::string& name) {
        for (Gtk::Widget* w : viewtest::findAll(window.get(), name))
            if (w->get_mapped()) return dynamic_cast<W*>(w);
        return nullptr;
    }
    ProfileSettingsPage* settings() { return mapped<ProfileSettingsPage>("profile-settings-page"); }
    std::string snackText() {
        platform::SnackbarHost* host = platform::SnackbarHost::root();
        return host ? host->currentMessage() : "";
    }
    bool waitFor(const std::function<bool()>& done) {
        return runAdvancing([&] {
            const std::string now = snackText();
            if (!now.empty() && (snacks.empty() || snacks.back() != now)) snacks.push_back(now);
            return done();
        });
    }
    bool snackSeen(const std::string& text) const {
        return std::find(snacks.begin(), snacks.end(), text) != snacks.end();
    }
    // The element's default action, as assistive technology does it.
    void press(Gtk::Widget* widget, const std::string& what) {
        ASSERT_NE(widget, nullptr) << what;
        SCOPED_TRACE(what);
        viewtest::pressAccessibly(*widget, loop, 6);
    }
    void press(const std::string& name) { press(mapped<Gtk::Widget>(name), name); }
    // Chooses the entry of a drop-down through its accessible selection.
    void choose(const std::string& comboName, const std::string& entry) {
        auto* combo = mapped<Gtk::ComboBoxText>(comboName);
        ASSERT_NE(combo, nullptr) << comboName;
        int index = -1;
        auto model = combo->get_model();
        int i = 0;
        for (auto it = model->children().begin(); it != model->children().end(); ++it, ++i) {
            Glib::ustring text;
            it->get_value(0, text);
            if (text == entry) index = i;
        }
        ASSERT_GE(index, 0) << entry;
        AtkObject* accessible = gtk_widget_get_accessible(GTK_WIDGET(combo->gobj()));
        ASSERT_TRUE(ATK_IS_SELECTION(accessible));
        EXPECT_TRUE(atk_selection_add_selection(ATK_SELECTION(accessible), index));
        viewtest::settle(loop);
    }
    std::vector<std::string> labelsUnder(const std::string& name) {
        std::vector<std::string> out;
        for (Gtk::Widget* root : viewtest::findAll(window.get(), name))
            if (root->get_mapped()) labelTexts(root, out);
        return out;
    }
    bool anyLabelUnder(const std::string& name, const std::string& text) {
        for (const auto& l : labelsUnder(name))
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> clinicLines() {
        std::vector<std::string> out;
        for (Gtk::Widget* w : viewtest::findAll(window.get(), "academic-clinic-line"))
            if (w->get_mapped()) out.push_back(static_cast<Gtk::Label*>(w)->get_text());
        return out;
    }
    void snap(const std::string& name) {
        viewtest::settle(loop);
        auto gdk = window->get_window();
        if (!gdk) return;
        auto pixbuf = Gdk::Pixbuf::create(gdk, 0, 0, window->get_allocated_width(), window->get_allocated_height());
        if (pixbuf) pixbuf->save(uitest::screenshotDir() + "/academic-" + name + ".png", "png");
    }
    std::vector<std::string> bodiesOf(const std::string& method, const std::string& prefix) {
        std::lock_guard lock(bodiesMutex);
        std::vector<std::string> out;
        for (const auto& [m, path, body] : bodies)
            if (m == method && path.rfind(prefix, 0) == 0) out.push_back(body);
        return out;
    }
    std::vector<std::string> snacks;
    std::mutex bodiesMutex;
    std::vector<std::tuple<std::string, std::string, std::string>> bodies;
};

TEST_F(AcademicAffiliationsJourneyTest, HelenEditsHerTitleAndClinicsAndHerProfileShowsThem) {
    openTheApp(1440, 900, {appBusesProvider.overrideWithValue(std::make_shared<AppBuses>())});
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage("helen.brooks@quorvane.test", kDemoPassword));
    router().go("/account/settings?initial-tab-index=4");
    ASSERT_TRUE(waitFor([&] { return settings() && dynamic_cast<CareerTabContent*>(settings()->tabBody(4)); }));
    auto* tab = dynamic_cast<CareerTabContent*>(settings()->tabBody(4));
    press(&tab->subTabs()->tab(1), "the Academic sub-tab");
    ASSERT_TRUE(waitFor([&] {
        return anyLabelUnder("academic-affiliation-card", "University of Michigan") &&
               clinicLines().size() == 2;
    })) << "the wiring fills the Academic sub-tab with her affiliation and both clinics; lines: "
        << clinicLines().size();
    EXPECT_TRUE(anyLabelUnder("academic-affiliation-card", "Professor of Prosthodontics"));
    // No schedule patterns of hers: the weekly schedule stored on the
    // affiliation, once the patterns were asked for under her own id.
    const auto patternReads = [&] {
        std::lock_guard lock(bodiesMutex);
        std::vector<std::string> out;
        for (const auto& [method, path, body] : bodies)
            if (method == "GET" && path.find("/schedule-patterns") != std::string::npos) out.push_back(path);
        return out;
    };
    ASSERT_TRUE(waitFor([&] { return !patternReads().empty(); }));
    EXPECT_TRUE(anyLabelUnder("academic-affiliation-card", "Tue 8am-12pm, Thu 1-5pm")) << [&] {
        std::string all;
        for (const auto& l : labelsUnder("academic-affiliation-card")) all += "[" + l + "]";
        return all;
    }();
    for (const auto& path : patternReads())
        EXPECT_EQ(path.rfind("/api/users/" + devserver::demoMemberId("helen-brooks") + "/memberships/by-id/", 0), 0u)
            << path;
    snap("section");
    press("academic_add");
    ASSERT_TRUE(waitFor([&] { return mapped<Gtk::Widget>("faculty-affiliation-dialog") != nullptr; }));
    snap("add-dialog");
    press("faculty_affiliation_cancel");
    ASSERT_TRUE(waitFor([&] { return mapped<Gtk::Widget>("faculty-affiliation-dialog") == nullptr; }));
    press("academic-card-menu");
    ASSERT_TRUE(waitFor([&] { return mapped<Gtk::Widget>("academic_menu_remove") != nullptr; }));
    snap("card-menu");
    press("academic_menu_remove");
    ASSERT_TRUE(waitFor([&] { return mapped<Gtk::Widget>("academic_end_position") != nullptr; }));
    int frames = 0;
    viewtest::runUntil(loop, [&] { return ++frames > 20; });  // the sheet slides in
    snap("removal-sheet");
    viewtest::sendKey(*window, loop, GDK_KEY_Escape);
    ASSERT_TRUE(waitFor([&] { return mapped<Gtk::Widget>("academic_end_position") == nullptr; }));
    EXPECT_TRUE(bodiesOf("DELETE", "/organizations/").empty()) << "a dismissed sheet removes nothing";

    press("academic-card-menu");
    ASSERT_TRUE(waitFor([&] { return mapped<Gtk::Widget>("academic_menu_edit") != nullptr; }));
    press("academic_menu_edit");
    ASSERT_TRUE(waitFor([&] { return mapped<Gtk::Widget>("faculty_clinic_chip") != nullptr; }));
    auto* dialog = mapped<FacultyAffiliationDialog>("faculty-affiliation-dialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->fields().shownTitle(), "Professor of Prosthodontics") << "the older form's title, as stored";
    snap("dialog");
    window->resize(560, 900);
    snap("dialog-narrow");
    choose("academic_title", "Professor");
    choose("academic_department", "Prosthodontics");
    EXPECT_EQ(dialog->fields().shownTitle(), "Professor");
    // Her one clinic that is neither the main one nor closed; she gives it up.
    auto chips = viewtest::findAll(window.get(), "faculty_clinic_chip");
    ASSERT_EQ(chips.size(), 1u);
    press(chips.front(), "the Community Dental Center chip");
    ASSERT_TRUE(waitFor([&] { return dialog->chosenClinics().size() == 1; }));
    press("faculty_affiliation_save");
    ASSERT_TRUE(waitFor([&] { return snackSeen("Faculty affiliation updated"); }));
    EXPECT_EQ(mapped<Gtk::Widget>("faculty-affiliation-dialog"), nullptr);
    const auto sent = bodiesOf("PATCH", "/api/users/");
    ASSERT_EQ(sent.size(), 1u);
    const auto body = nlohmann::json::parse(sent.front());
    EXPECT_EQ(body["title"], "Professor");
    EXPECT_EQ(body["department"], "Prosthodontics");
    ASSERT_TRUE(body["clinicalLocations"].is_array());
    EXPECT_EQ(body["clinicalLocations"].size(), 1u);
    ASSERT_TRUE(waitFor([&] {
        return anyLabelUnder("academic-affiliation-card", "Professor") &&
               clinicLines().size() == 1;
    }));
    snap("section-after-narrow");
    window->resize(1440, 900);

    router().go("/account");
    ASSERT_TRUE(waitFor([&] {
        return anyLabelUnder("profile-academic-card", "Professor") &&
               !anyLabelUnder("profile-academic-card", "Professor of Prosthodontics") &&
               anyLabelUnder("profile-clinical-practices", "Michigan Dental Clinic");
    })) << "her profile's Credentials block, not as it was";
    snap("profile");
    EXPECT_FALSE(anyLabelUnder("profile-clinical-practices", "Community Dental Center"));
}

}  // namespace
