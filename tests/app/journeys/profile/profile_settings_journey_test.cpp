// The edit-profile page as the application wired like main shows it, in a
// real window against the local backend: "Edit profile" on the own profile
// opens it on the Profile tab with nothing to save; a changed bio shows the
// save control, and the save sends one update whose body keeps its key
// order, closes the page and the profile shows the new bio. The route's
// index: not a number opens Profile, 7 gives "Settings" with the account
// settings only. On the Location tab the practice becomes the primary
// location; the NPI import, started as the Career tab starts it, says what
// it imports and what it did. "Loading..." until the member is known; the
// save control spins while the update is out and its notice lasts 2 s. The
// phone field keeps only a phone number's characters; auto-fill from a
// verified NPI; the home address edited in its sheet; a faculty member's
// school among the location choices.
#include "tests/app/config/quorvane_app/app_journey.h"

#include <gdkmm/pixbuf.h>
#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <mutex>

#include "app/config/router/app_router.h"
#include "app/config/router/records/users.h"
#include "app/core/buses/app_buses.h"
#include "app/config/theme/theme_provider.h"
#include "app/config/root/root_providers.h"
#include "app/views/profile/view/profile_page.h"
#include "app/widgets/location/home_address_form_widget.h"
#include "app/widgets/quorvane/m_rows.h"
#include "app/views/profile/view/profile_settings_page.h"
#include "app/views/profile/widgets/career/work_history_stint_tile.h"
#include "app/views/profile/widgets/career_tab_content.h"
#include "app/views/shared/widgets/c_tab_bar.h"
#include "platform/router/router.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/widgets/gtk_test_support.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

class ProfileSettingsJourneyTest : public AppJourneyTest {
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
    void start(int width = 1280) {
        openTheApp(width, 860, {appBusesProvider.overrideWithValue(std::make_shared<AppBuses>())});
        ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage());
    }
    platform::Router& router() { return *AppRouter::authenticatedRouterConfig(*container); }
    template <class W>
    W* mapped(const std::string& name) {
        for (Gtk::Widget* w : viewtest::findAll(window.get(), name))
            if (w->get_mapped()) return dynamic_cast<W*>(w);
        return nullptr;
    }
    ProfileSettingsPage* settings() { return mapped<ProfileSettingsPage>("profile-settings-page"); }
    ProfilePage* profile() { return mapped<ProfilePage>("profile-page"); }
    bool settingsShown() { return settings() && settings()->shown() != ProfileSettingsPage::Shown::loading; }
    // Every notice shown so far, in order.
    void noteSnack() {
        const std::string now = snackText();
        if (!now.empty() && (snacks.empty() || snacks.back() != now)) snacks.push_back(now);
    }
    bool snackSeen(const std::string& prefix) const {
        for (const auto& s : snacks)
            if (s.rfind(prefix, 0) == 0) return true;
        return false;
    }
    std::string snackStarting(const std::string& prefix) const {
        for (const auto& s : snacks)
            if (s.rfind(prefix, 0) == 0) return s;
        return {};
    }
    std::vector<std::string> snacks;
    std::string snackText() {
        platform::SnackbarHost* host = platform::SnackbarHost::root();
        return host ? host->currentMessage() : "";
    }
    void snap(const std::string& name) {
        viewtest::settle(loop);
        auto gdk = window->get_window();
        if (!gdk) return;
        auto pixbuf = Gdk::Pixbuf::create(gdk, 0, 0, window->get_allocated_width(), window->get_allocated_height());
        if (pixbuf) pixbuf->save(uitest::screenshotDir() + "/profile-settings-" + name + ".png", "png");
    }
    // Waits for answers of the backend (in real time at the end), noting
    // every notice shown meanwhile.
    bool waitFor(const std::function<bool()>& done) {
        return runAdvancing([&] {
            noteSnack();
            return done();
        });
    }
    // Does the element's default action, as assistive technology would.
    void press(const std::string& name) {
        Gtk::Widget* widget = mapped<Gtk::Widget>(name);
        ASSERT_NE(widget, nullptr) << name;
        viewtest::pressAccessibly(*widget, loop, 6);
    }
    // The Location tab's option whose announced name starts with `title`.
    Gtk::Button* option(const std::string& title) {
        if (!settings() || !settings()->tabBody(1)) return nullptr;
        for (Gtk::Widget* w : viewtest::findAll(settings()->tabBody(1), "profile-settings-location-option"))
            if (auto* b = dynamic_cast<Gtk::Button*>(w); b && uitest::accessibleOf(*b).name.rfind(title, 0) == 0)
                return b;
        return nullptr;
    }
    std::vector<std::string> bodiesOf(const std::string& method, const std::string& prefix) {
        std::lock_guard lock(bodiesMutex);
        std::vector<std::string> out;
        for (const auto& [m, path, body] : bodies)
            if (m == method && path.rfind(prefix, 0) == 0) out.push_back(body);
        return out;
    }
    std::mutex bodiesMutex;
    std::vector<std::tuple<std::string, std::string, std::string>> bodies;
};

// Every widget under `root`, itself first.
void everyWidget(Gtk::Widget* root, std::vector<Gtk::Widget*>& out) {
    if (!root) return;
    out.push_back(root);
    if (auto* c = dynamic_cast<Gtk::Container*>(root))
        for (Gtk::Widget* child : c->get_children()) everyWidget(child, out);
}

std::vector<Gtk::Widget*> everyWidget(Gtk::Widget* root) {
    std::vector<Gtk::Widget*> out;
    everyWidget(root, out);
    return out;
}

std::vector<std::string> keysOf(const nlohmann::ordered_json& j) {
    std::vector<std::string> out;
    for (auto it = j.begin(); it != j.end(); ++it) out.push_back(it.key());
    return out;
}

}  // namespace

TEST_F(ProfileSettingsJourneyTest, OnlyTheBioChangesAndTheUpdateKeepsItsOrder) {
    ASSERT_NO_FATAL_FAILURE(start());
    PersonalProfilePageRoute{}.go(router());
    ASSERT_TRUE(waitFor([&] { return profile() && profile()->shown() == ProfilePage::Shown::profile; }));
    auto* edit = mapped<Gtk::Button>("profile-edit");
    ASSERT_NE(edit, nullptr);
    edit->clicked();
    ASSERT_TRUE(waitFor([&] { return settingsShown(); }));
    EXPECT_EQ(settings()->shown(), ProfileSettingsPage::Shown::tabs);
    EXPECT_EQ(settings()->selectedTab(), 0);
    EXPECT_TRUE(settings()->tabBuilt(0));
    EXPECT_FALSE(settings()->tabBuilt(2)) << "a tab is built when first shown";
    EXPECT_FALSE(settings()->saveControlShown()) << "nothing changed yet";
    snap("profile-tab");

    settings()->bio->set_text("Restorative dentist in Ann Arbor, happy to talk implants.");
    ASSERT_TRUE(settings()->saveControlShown());
    auto* save = mapped<Gtk::Button>("profile_settings_save");
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(uitest::accessibleOf(*save).name, "Save profile");
    save->clicked();
    ASSERT_TRUE(waitFor([&] { return settings() == nullptr && profile() != nullptr; }));
    EXPECT_TRUE(snackSeen("Profile updated successfully!"));
    const auto patches = bodiesOf("PATCH", "/users/profile/");
    ASSERT_EQ(patches.size(), 1u);
    const auto body = nlohmann::ordered_json::parse(patches[0]);
    EXPECT_EQ(keysOf(body),
              (std::vector<std::string>{"firstName", "lastName", "phone", "bio", "preferredFirstName", "npi", "position",
                                        "isPracticeOwner", "isAssociate", "isProgramDirector", "isResearcher",
                                        "isFacultyMember", "dentalSchool", "residencyProgram",
                                        "residencyGraduationYear", "additionalResidencyProgram",
                                        "additionalResidencyGraduationYear", "secondaryEmail", "interests"}))
        << patches[0];
    EXPECT_EQ(body["isPracticeOwner"].type(), nlohmann::ordered_json::value_t::string);
    ASSERT_TRUE(waitFor([&] {
        return profile() && profile()->viewed() &&
               profile()->viewed()->bio == std::optional<std::string>("Restorative dentist in Ann Arbor, happy to talk implants.");
    }));
}

// The Education tab's Degrees: the member's stored doctorate with its
// school, and a degree added through its dialog stored on the backend.
TEST_F(ProfileSettingsJourneyTest, TheDegreesOnTheEducationTab) {
    ASSERT_NO_FATAL_FAILURE(start());
    router().go("/account/settings?initial-tab-index=2");
    auto shown = [&](const std::string& text) {
        if (!settings() || !settings()->tabBody(2)) return false;
        for (Gtk::Widget* w : everyWidget(settings()->tabBody(2)))
            if (auto* l = dynamic_cast<Gtk::Label*>(w); l && l->get_mapped() && l->get_text() == text) return true;
        return false;
    };
    ASSERT_TRUE(waitFor([&] { return shown("University of Michigan School of Dentistry, Class of 2012"); }));
    EXPECT_TRUE(shown("Degrees"));
    EXPECT_FALSE(shown("1 degree found from NPI")) << "the NPI record's DDS is held already";
    snap("education-degrees");
    auto* add = mapped<Gtk::Button>("credentials-add");
    ASSERT_NE(add, nullptr);
    add->clicked();
    ASSERT_TRUE(waitFor([&] { return mapped<Gtk::Entry>("credential-value") != nullptr; }));
    mapped<Gtk::Entry>("credential-value")->set_text("M.S.");
    snap("credential-dialog");
    mapped<Gtk::Button>("credential-save")->clicked();
    ASSERT_TRUE(waitFor([&] { return mapped<Gtk::Entry>("credential-value") == nullptr && shown("M.S."); }));
    const auto posts = bodiesOf("POST", "/api/user-profiles/credentials");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(posts[0])["credentialType"], "degree");
}

TEST_F(ProfileSettingsJourneyTest, TheRouteIndexAndTheSettingsColumn) {
    ASSERT_NO_FATAL_FAILURE(start());
    router().go("/account/settings?initial-tab-index=x");
    ASSERT_TRUE(waitFor([&] { return settingsShown(); }));
    EXPECT_EQ(settings()->selectedTab(), 0);
    // Tabs by keyboard: the arrow keys move along the tab bar.
    settings()->tabBar()->tab(0).grab_focus();
    GdkEvent* key = gdk_event_new(GDK_KEY_PRESS);
    key->key.window = GDK_WINDOW(g_object_ref(window->get_window()->gobj()));
    key->key.keyval = GDK_KEY_Right;
    gtk_widget_event(GTK_WIDGET(settings()->tabBar()->tab(0).gobj()), key);
    gdk_event_free(key);
    viewtest::settle(loop);
    EXPECT_EQ(settings()->selectedTab(), 1);
    EXPECT_TRUE(settings()->tabBuilt(1));
    settings()->selectTab(2);
    ASSERT_TRUE(waitFor([&] { return settings()->tabBuilt(2); }));
    snap("education-tab");

    router().go("/account/settings?initial-tab-index=7");
    ASSERT_TRUE(waitFor([&] { return settingsShown() && settings()->settingsOnly(); }));
    EXPECT_EQ(router().location(), "/settings");
    EXPECT_EQ(settings()->shown(), ProfileSettingsPage::Shown::settings);
    EXPECT_NE(mapped<Gtk::Widget>("settings-section-privacy"), nullptr);
    EXPECT_NE(mapped<Gtk::Widget>("settings-theme-row"), nullptr);
    EXPECT_NE(mapped<Gtk::Widget>("settings.notificationInbox"), nullptr);
    snap("settings");

    // The theme: Dark is stored; System removes the key; each time the
    // dialog stays 450 ms while the new theme takes over behind it.
    auto prefs = platform::read(*container, sharedPreferencesProvider);
    ASSERT_NE(prefs, nullptr);
    for (const char* choice : {"Dark", "System"}) {
        SCOPED_TRACE(choice);
        ASSERT_NE(mapped<MGroupedRow>("settings-theme-row"), nullptr);
        mapped<MGroupedRow>("settings-theme-row")->activate();
        ASSERT_TRUE(waitFor([&] { return mapped<Gtk::Widget>("theme-dialog") != nullptr; }));
        if (std::string(choice) == "Dark") snap("theme-dialog");
        auto* option = mapped<MGroupedRow>(std::string("theme-option-") + choice);
        ASSERT_NE(option, nullptr);
        option->activate();
        loop.advance(std::chrono::milliseconds(440));
        viewtest::settle(loop);
        EXPECT_NE(mapped<Gtk::Widget>("theme-dialog"), nullptr) << "still open 440 ms on";
        loop.advance(std::chrono::milliseconds(10));
        viewtest::settle(loop);
        EXPECT_EQ(mapped<Gtk::Widget>("theme-dialog"), nullptr);
        auto* row = mapped<MGroupedRow>("settings-theme-row");
        ASSERT_NE(row, nullptr);
        EXPECT_NE(uitest::accessibleOf(*row).name.find(choice), std::string::npos) << uitest::accessibleOf(*row).name;
    }
    EXPECT_FALSE(prefs->containsKey(kDarkModeKey));
}

TEST_F(ProfileSettingsJourneyTest, ThePracticeBecomesThePrimaryLocationAndTheNpiImportReports) {
    std::function<void()> importFromCareer;
    ProfileSettingsPage::setCareerTabBuilder([&](platform::ProviderContainer&, const CareerTabInputs& in) -> Gtk::Widget* {
        importFromCareer = in.onImportFromNpi;
        return nullptr;
    });
    ASSERT_NO_FATAL_FAILURE(start());
    router().go("/account/settings?initial-tab-index=1");
    ASSERT_TRUE(waitFor([&] { return settingsShown(); }));
    EXPECT_EQ(settings()->selectedTab(), 1);
    Gtk::Button* practice = nullptr;
    const bool found = waitFor([&] {
        for (Gtk::Widget* w : viewtest::findAll(settings()->tabBody(1), "profile-settings-location-option"))
            if (auto* b = dynamic_cast<Gtk::Button*>(w);
                b && uitest::accessibleOf(*b).name.find("Current Practice") != std::string::npos) {
                practice = b;
                return true;
            }
        return false;
    });
    snap("location-tab");
    ASSERT_TRUE(found);
    const std::string name = uitest::accessibleOf(*practice).name.substr(0, uitest::accessibleOf(*practice).name.find(','));
    practice->clicked();
    ASSERT_TRUE(waitFor([&] { return snackSeen("Primary location set to "); }));
    EXPECT_EQ(snackStarting("Primary location set to "), "Primary location set to " + name);
    EXPECT_TRUE(settings()->saveControlShown()) << "locations changed";
    // Dana's profile holds no value for some of the role flags, which counts
    // as a change: the first save sends the update with them.
    ASSERT_NO_FATAL_FAILURE(press("profile_settings_save"));
    ASSERT_TRUE(waitFor([&] { return settings() == nullptr && snackSeen("Profile updated successfully!"); }));
    ASSERT_EQ(bodiesOf("PATCH", "/users/profile/").size(), 1u);
    // Now that they are stored, a location alone is saved without an update.
    snacks.clear();
    router().go("/account/settings?initial-tab-index=1");
    ASSERT_TRUE(waitFor([&] { return settingsShown() && option("Home Address") != nullptr; }));
    option("Home Address")->clicked();
    ASSERT_TRUE(waitFor([&] { return settings()->saveControlShown(); }));
    ASSERT_NO_FATAL_FAILURE(press("profile_settings_save"));
    ASSERT_TRUE(waitFor([&] { return settings() == nullptr && snackSeen("Profile updated successfully!"); }));
    EXPECT_EQ(bodiesOf("PATCH", "/users/profile/").size(), 1u) << "no second update";

    router().go("/account/settings?initial-tab-index=1");
    ASSERT_TRUE(waitFor([&] { return settingsShown(); }));

    // The member's NPI, typed into the NPI dialog of the bar's badge.
    ASSERT_NO_FATAL_FAILURE(press("profile_settings_npi_badge"));
    settings()->npi->set_text("1554433221");
    ASSERT_TRUE(waitFor([&] { return settings()->npiSuggestions().has_value(); }));
    EXPECT_EQ(settings()->npiBadgeText(), "NPI Verified");
    ASSERT_NO_FATAL_FAILURE(press("profile_settings_npi_done"));
    settings()->selectTab(4);
    ASSERT_TRUE(static_cast<bool>(importFromCareer));
    importFromCareer();
    ASSERT_TRUE(waitFor([&] { return mapped<Gtk::Widget>("npi-location-row-0") != nullptr; }));
    for (int i = 1; mapped<Gtk::Widget>("npi-location-row-" + std::to_string(i)); ++i)
        ASSERT_NO_FATAL_FAILURE(press("npi-location-row-" + std::to_string(i)));
    ASSERT_NO_FATAL_FAILURE(press("npi-next"));
    ASSERT_TRUE(waitFor([&] { return mapped<Gtk::ComboBoxText>("npi-role-0") != nullptr; }));
    mapped<Gtk::ComboBoxText>("npi-role-0")->set_active_id("owner");
    ASSERT_TRUE(waitFor([&] { return mapped<Gtk::Widget>("npi-missing-roles") == nullptr; }));
    snap("npi-import");
    ASSERT_NO_FATAL_FAILURE(press("npi-import"));
    const bool imported = waitFor([&] { return snackSeen("Imported "); });
    std::string shown;
    for (const auto& text : snacks) shown += "[" + text + "] ";
    if (!imported) {
        std::lock_guard lock(logMutex);
        for (std::size_t i = requestLines.size() > 12 ? requestLines.size() - 12 : 0; i < requestLines.size(); ++i)
            shown += "\n" + requestLines[i];
    }
    ASSERT_TRUE(imported) << shown;
    EXPECT_TRUE(snackSeen("Importing 1 practice(s)..."));
    const std::string result = snackStarting("Imported ");
    EXPECT_EQ(result.substr(0, result.find('\n')), "Imported 1 practice(s)") << result;
}

TEST_F(ProfileSettingsJourneyTest, LoadingThenTheSavesSpinnerAndItsTwoSecondNotice) {
    openTheApp(1280, 860, {appBusesProvider.overrideWithValue(std::make_shared<AppBuses>())});
    {
        // No member yet: the page waits for one.
        ProfileSettingsPage early(*container, 0);
        EXPECT_EQ(early.shown(), ProfileSettingsPage::Shown::loading);
        bool loadingText = false;
        for (Gtk::Widget* w : everyWidget(&early))
            if (auto* l = dynamic_cast<Gtk::Label*>(w); l && l->get_text() == "Loading...") loadingText = true;
        EXPECT_TRUE(loadingText);
    }
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage());
    router().go("/account/settings");
    ASSERT_TRUE(waitFor([&] { return settingsShown(); }));
    settings()->bio->set_text("Crowns, bridges and the odd implant.");
    auto* save = mapped<Gtk::Button>("profile_settings_save");
    ASSERT_NE(save, nullptr);
    save->clicked();
    // The update is on its way: the control spins and the page takes no input.
    EXPECT_TRUE(settings()->saving());
    EXPECT_FALSE(viewtest::findAll(settings(), "profile_settings_saving", false).empty());
    EXPECT_FALSE(settings()->get_sensitive());
    snap("saving");
    // Until the answer, in real time; the notice then counts on the virtual clock.
    ASSERT_TRUE(viewtest::runUntil(loop, [&] { return snackText() == "Profile updated successfully!"; }));
    loop.advance(std::chrono::milliseconds(1950));
    viewtest::settle(loop);
    EXPECT_EQ(snackText(), "Profile updated successfully!") << "still up before 2 s";
    loop.advance(std::chrono::milliseconds(100));
    viewtest::settle(loop);
    EXPECT_NE(snackText(), "Profile updated successfully!") << "gone after 2 s";
}

TEST_F(ProfileSettingsJourneyTest, ThePhoneFieldsCharactersAutoFillFromNpiAndTheHomeAddressSheet) {
    ASSERT_NO_FATAL_FAILURE(start());
    router().go("/account/settings");
    ASSERT_TRUE(waitFor([&] { return settingsShown(); }));
    // The phone field keeps digits, "+", "-", spaces and parentheses of what is typed or pasted.
    auto* phone = mapped<Gtk::Entry>("profile_settings_phone");
    ASSERT_NE(phone, nullptr);
    phone->set_text("");
    int at = 0;
    phone->insert_text("+1 (734) 555-01x9#", -1, at);
    EXPECT_EQ(phone->get_text(), "+1 (734) 555-019");
    EXPECT_EQ(at, 16) << "the cursor after what was kept";
    EXPECT_LE(phone->get_max_length(), 20);
    // The bio shows two lines at least and scrolls past four.
    auto* bioScroll = mapped<Gtk::ScrolledWindow>("profile_settings_bio_scroll");
    ASSERT_NE(bioScroll, nullptr);
    EXPECT_GT(bioScroll->get_max_content_height(), bioScroll->get_min_content_height());
    EXPECT_NEAR(bioScroll->get_max_content_height() - 16, 2 * (bioScroll->get_min_content_height() - 16), 1);

    EXPECT_EQ(mapped<Gtk::Widget>("profile-settings-auto-fill"), nullptr) << "no verified NPI yet";
    ASSERT_NO_FATAL_FAILURE(press("profile_settings_npi_badge"));
    settings()->npi->set_text("1554433221");
    ASSERT_TRUE(waitFor([&] { return mapped<Gtk::Widget>("profile-settings-auto-fill") != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(press("profile_settings_npi_done"));
    snap("auto-fill");
    // Only the location chosen: the locations reload, nothing else is applied.
    snacks.clear();
    settings()->handleAutoFillSelections({{"location", true}, {"firstName", false}}, *settings()->npiSuggestions());
    EXPECT_TRUE(settings()->editState().locationsChanged);
    EXPECT_EQ(settings()->firstName->get_text(), "Dana");
    loop.advance(std::chrono::milliseconds(500));
    viewtest::settle(loop);
    noteSnack();
    EXPECT_FALSE(snackSeen("Profile updated with NPI data"));
    settings()->firstName->set_text("Dee");
    snacks.clear();
    ASSERT_NO_FATAL_FAILURE(press("profile_settings_auto_fill"));
    ASSERT_TRUE(waitFor([&] { return mapped<Gtk::Widget>("auto-fill-selection") != nullptr; }));
    snap("auto-fill-dialog");
    ASSERT_NO_FATAL_FAILURE(press("auto-fill-apply"));
    ASSERT_TRUE(waitFor([&] { return snackSeen("Profile updated with NPI data"); }));
    EXPECT_NE(settings()->firstName->get_text(), "Dee") << "the record's first name";
    EXPECT_TRUE(settings()->saveControlShown());
    // An NPI that is not valid takes the section away at once.
    ASSERT_NO_FATAL_FAILURE(press("profile_settings_npi_badge"));
    settings()->npi->set_text("1234567890");
    ASSERT_TRUE(waitFor([&] { return mapped<Gtk::Widget>("profile-settings-auto-fill") == nullptr; }));
    EXPECT_EQ(settings()->npiBadgeText(), "NPI Pending");
    ASSERT_NO_FATAL_FAILURE(press("profile_settings_npi_done"));

    // The home address: Dana has one, so the card offers to edit it.
    settings()->selectTab(1);
    Gtk::Button* edit = nullptr;
    ASSERT_TRUE(waitFor([&] {
        for (Gtk::Widget* w : everyWidget(settings()->tabBody(1)))
            if (auto* b = dynamic_cast<Gtk::Button*>(w); b && b->get_tooltip_text() == "Edit home address") edit = b;
        return edit != nullptr;
    }));
    EXPECT_EQ(gtk_widget_get_ancestor(GTK_WIDGET(edit->get_parent()->gobj()), GTK_TYPE_BUTTON), nullptr)
        << "not inside the card's button, whose window would take the pointer's clicks";
    edit->clicked();
    ASSERT_TRUE(waitFor([&] { return mapped<HomeAddressFormWidget>("home-address-form") != nullptr; }));
    auto* form = mapped<HomeAddressFormWidget>("home-address-form");
    EXPECT_EQ(form->street()->get_text(), "1400 Washtenaw Ave") << "the saved address to edit";
    snap("home-address-sheet");
    form->street()->set_text("1500 Washtenaw Ave");
    snacks.clear();
    form->save();
    ASSERT_TRUE(waitFor([&] { return snackSeen("Home address saved"); }));
    EXPECT_EQ(mapped<Gtk::Widget>("home-address-form"), nullptr) << "the sheet closed";
    ASSERT_TRUE(waitFor([&] { return option("Home Address") != nullptr &&
                                      uitest::accessibleOf(*option("Home Address")).name.find("1500 Washtenaw Ave") !=
                                          std::string::npos; }));
    EXPECT_EQ(bodiesOf("PUT", "/locations/").size(), 1u);
}

TEST_F(ProfileSettingsJourneyTest, AFacultyMembersSchoolIsALocationChoice) {
    openTheApp(1280, 860, {appBusesProvider.overrideWithValue(std::make_shared<AppBuses>())});
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage("helen.brooks@quorvane.test", kDemoPassword));
    router().go("/account/settings?initial-tab-index=1");
    ASSERT_TRUE(waitFor([&] { return settingsShown() && option("University of Michigan School of Dentistry") != nullptr; }));
    const std::string announced = uitest::accessibleOf(*option("University of Michigan School of Dentistry")).name;
    EXPECT_NE(announced.find("Current Faculty"), std::string::npos) << announced;
    EXPECT_EQ(mapped<Gtk::Widget>("profile-settings-location-tip"), nullptr) << "she has a work address";
    snap("location-tab-faculty");
}

TEST_F(ProfileSettingsJourneyTest, TheCareerTabShowsTheMembersPracticesAndOpensTheirDialogs) {
    ASSERT_NO_FATAL_FAILURE(start());
    router().go("/account/settings?initial-tab-index=4");
    auto namesShown = [&] {
        auto* body = settings() ? settings()->tabBody(4) : nullptr;
        return body && !viewtest::findAll(body, "career-group-name").empty();
    };
    ASSERT_TRUE(waitFor([&] { return settingsShown() && namesShown(); }));
    auto* tab = dynamic_cast<CareerTabContent*>(settings()->tabBody(4));
    ASSERT_NE(tab, nullptr) << "the wiring fills the Career tab";
    std::vector<std::string> names;
    for (Gtk::Widget* w : viewtest::findAll(tab, "career-group-name")) names.push_back(static_cast<Gtk::Label*>(w)->get_text());
    EXPECT_NE(std::find(names.begin(), names.end(), "Reyes Family Dentistry"), names.end());
    snap("career-tab");
    auto* menu = mapped<Gtk::Button>("career-group-menu");
    ASSERT_NE(menu, nullptr);
    menu->clicked();
    ASSERT_TRUE(waitFor([&] { return mapped<Gtk::Widget>("career_menu_transition") != nullptr; }));
    snap("career-group-menu");
    press("career_menu_transition");
    ASSERT_TRUE(waitFor([&] { return mapped<Gtk::Widget>("role-transition-dialog") != nullptr; }));
    snap("career-role-transition");
    press("role_transition_cancel");
    ASSERT_TRUE(waitFor([&] { return mapped<Gtk::Widget>("role-transition-dialog") == nullptr; }));
    auto* stint = mapped<WorkHistoryStintTile>("work-history-stint");
    ASSERT_NE(stint, nullptr);
    stint->expander().set_expanded(true);
    viewtest::settle(loop);
    auto* edit = mapped<Gtk::Button>("work-history-edit");
    ASSERT_NE(edit, nullptr);
    edit->clicked();
    ASSERT_TRUE(waitFor([&] { return mapped<Gtk::Widget>("practice-position-dialog") != nullptr; }));
    snap("career-position-dialog");
    press("practice_position_cancel");
    ASSERT_TRUE(waitFor([&] { return mapped<Gtk::Widget>("practice-position-dialog") == nullptr; }));
}

// The Settings page's password row opens the change-password page.
TEST_F(ProfileSettingsJourneyTest, TheSettingsPasswordRowOpensTheChangePasswordPage) {
    ASSERT_NO_FATAL_FAILURE(start());
    router().go("/settings");
    ASSERT_TRUE(waitFor([&] { return settingsShown() && settings()->settingsOnly(); }));
    auto* row = mapped<MGroupedRow>("settings.changePassword");
    ASSERT_NE(row, nullptr);
    row->activate();
    EXPECT_TRUE(waitFor([&] { return mapped<Gtk::Widget>("resetPassScreen") != nullptr; }));
    EXPECT_EQ(router().location(), "/password");
    // Back leads to the Settings page again.
    EXPECT_TRUE(router().canPop());
}
