// The add-practice dialog of the edit-profile page's Career tab, as the
// application wired like main shows it, in a real window against the local
// backend and driven as assistive technology would: Dana Reyes adds a past
// position at a practice she finds in the search and sees it under "Work
// History"; Grace Liu takes a position at one location of her chain to all
// of its locations, stored under the chain's head.
#include "tests/app/config/quorvane_app/app_journey.h"

#include <gdkmm/pixbuf.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include <mutex>

#include "app/config/router/app_router.h"
#include "app/core/buses/app_buses.h"
#include "app/views/profile/dialogs/add_practice_dialog.h"
#include "app/views/profile/view/profile_settings_page.h"
#include "devserver/areas/practices/practices_api.h"
#include "devserver/server/demo_seed.h"
#include "platform/router/router.h"
#include "tests/app/widgets/gtk_test_support.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

class AddPracticeJourneyTest : public AppJourneyTest {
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
    void start(const std::string& email, int width = 1440) {
        openTheApp(width, 900, {appBusesProvider.overrideWithValue(std::make_shared<AppBuses>())});
        ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage(email, kDemoPassword));
    }
    platform::Router& router() { return *AppRouter::authenticatedRouterConfig(*container); }
    template <class W>
    W* mapped(const std::string& name) {
        for (Gtk::Widget* w : viewtest::findAll(window.get(), name))
            if (w->get_mapped()) return dynamic_cast<W*>(w);
        return nullptr;
    }
    ProfileSettingsPage* settings() { return mapped<ProfileSettingsPage>("profile-settings-page"); }
    AddPracticeDialog* dialog() { return mapped<AddPracticeDialog>("add-practice-dialog"); }
    // The group names of the Career tab's current ("career-group-current") or past cards.
    std::vector<std::string> groupNames(const std::string& cards) {
        std::vector<std::string> out;
        for (Gtk::Widget* card : viewtest::findAll(window.get(), cards))
            for (Gtk::Widget* w : viewtest::findAll(card, "career-group-name"))
                if (auto* l = dynamic_cast<Gtk::Label*>(w); l && l->get_mapped()) out.push_back(l->get_text());
        return out;
    }
    bool shows(const std::vector<std::string>& names, const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    }
    void snap(const std::string& name) {
        viewtest::settle(loop);
        auto gdk = window->get_window();
        if (!gdk) return;
        auto pixbuf = Gdk::Pixbuf::create(gdk, 0, 0, window->get_allocated_width(), window->get_allocated_height());
        if (pixbuf) pixbuf->save(uitest::screenshotDir() + "/add-practice-" + name + ".png", "png");
    }
    // Does the element's default action, as assistive technology would.
    void press(const std::string& name) {
        Gtk::Widget* widget = mapped<Gtk::Widget>(name);
        ASSERT_NE(widget, nullptr) << name;
        SCOPED_TRACE(name);
        viewtest::pressAccessibly(*widget, loop, 6);
    }
    // The Career tab's "Add", then the search with `query`, then the row `row`.
    void searchAndPick(const std::string& query, const std::string& row, bool askedHow = false) {
        if (!settings()) router().go("/account/settings?initial-tab-index=4");
        ASSERT_TRUE(runAdvancing([&] { return settings() && mapped<Gtk::Widget>("career_add") != nullptr; }));
        ASSERT_NO_FATAL_FAILURE(press("career_add"));
        ASSERT_TRUE(runAdvancing([&] { return dialog() != nullptr; }));
        // A member with a verified NPI is asked first how to add the practice.
        EXPECT_EQ(dialog()->step() == AddPracticeStep::methodSelection, askedHow);
        if (dialog()->step() == AddPracticeStep::methodSelection) {
            EXPECT_EQ(dialog()->title(), "Add Practice");
            // The dialog fades in on the frame clock.
            for (int i = 0; i < 10; ++i) {
                loop.advance(std::chrono::milliseconds(50));
                viewtest::settle(loop, 1);
            }
            snap("method");
            ASSERT_NO_FATAL_FAILURE(press("add_practice_method_search"));
        }
        ASSERT_TRUE(runAdvancing([&] { return mapped<Gtk::Entry>("practice-search-field") != nullptr; }));
        EXPECT_EQ(dialog()->title(), "Search Practice");
        mapped<Gtk::Entry>("practice-search-field")->set_text(query);
        ASSERT_TRUE(runAdvancing([&] { return mapped<Gtk::Widget>(row) != nullptr; })) << row;
        snap("search");
        ASSERT_NO_FATAL_FAILURE(press(row));
        ASSERT_TRUE(runAdvancing([&] { return dialog() && dialog()->step() == AddPracticeStep::details; }));
        EXPECT_EQ(dialog()->title(), "Position Details");
    }
    // Opens the date field's picker and takes the day it offers.
    void pickOfferedDay(const std::string& field) {
        ASSERT_NO_FATAL_FAILURE(press(field));
        ASSERT_TRUE(runAdvancing([&] { return mapped<Gtk::Widget>("picker-confirm") != nullptr; }));
        ASSERT_NO_FATAL_FAILURE(press("picker-confirm"));
        ASSERT_TRUE(runAdvancing([&] { return mapped<Gtk::Widget>("picker-confirm") == nullptr; }));
    }
    std::vector<std::pair<std::string, nlohmann::json>> posts() {
        std::lock_guard lock(bodiesMutex);
        std::vector<std::pair<std::string, nlohmann::json>> out;
        for (const auto& [m, path, body] : bodies)
            if (m == "POST" && (path.rfind("/api/practices/create-or-link", 0) == 0 ||
                                path.find("/memberships") != std::string::npos))
                out.emplace_back(path, nlohmann::json::parse(body));
        return out;
    }
    std::mutex bodiesMutex;
    std::vector<std::tuple<std::string, std::string, std::string>> bodies;
};

}  // namespace

TEST_F(AddPracticeJourneyTest, DanaAddsAPastPositionAtASearchedPracticeAndSeesItInHerWorkHistory) {
    ASSERT_NO_FATAL_FAILURE(start(kDemoEmail));
    // Her NPI, verified in the page's NPI dialog: the dialog then first asks how to add the practice.
    router().go("/account/settings");
    ASSERT_TRUE(runAdvancing([&] { return settings() && mapped<Gtk::Widget>("profile_settings_npi_badge") != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(press("profile_settings_npi_badge"));
    settings()->npi->set_text("1234567893");
    ASSERT_TRUE(runAdvancing([&] { return settings()->npiBadgeText() == "NPI Verified"; }));
    ASSERT_NO_FATAL_FAILURE(press("profile_settings_npi_done"));
    settings()->selectTab(4);
    ASSERT_TRUE(runAdvancing([&] { return shows(groupNames("career-group-past"), "Kerrytown Dental Associates"); }));
    EXPECT_FALSE(shows(groupNames("career-group-past"), "Beacon Hill Orthodontics"));
    ASSERT_NO_FATAL_FAILURE(searchAndPick("Beacon Hill", "practice-row-qv-place-beacon-orthodontics", true));
    EXPECT_FALSE(dialog()->partOfChain());
    EXPECT_EQ(mapped<Gtk::Widget>("add-practice-scope"), nullptr);
    ASSERT_NO_FATAL_FAILURE(press("add_practice_current"));
    ASSERT_TRUE(runAdvancing([&] { return mapped<Gtk::Widget>("add_practice_end") != nullptr; }));
    EXPECT_FALSE(dialog()->isCurrent());
    // "Save" without dates: the first check's text, nothing sent.
    ASSERT_NO_FATAL_FAILURE(press("add_practice_save"));
    EXPECT_EQ(dialog()->errorText(), std::optional<std::string>("Please select a start date"));
    ASSERT_NO_FATAL_FAILURE(pickOfferedDay("add_practice_start"));
    ASSERT_NO_FATAL_FAILURE(pickOfferedDay("add_practice_end"));
    snap("details-wide");
    ASSERT_NO_FATAL_FAILURE(press("add_practice_save"));
    ASSERT_TRUE(runAdvancing([&] { return dialog() == nullptr; }));
    const auto sent = posts();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].first, "/api/practices/create-or-link");
    EXPECT_EQ(sent[0].second["relationship_type"], "past_employee");
    EXPECT_EQ(sent[0].second["google_place_id"], "qv-place-beacon-orthodontics");
    // The place's city, state and code as its address gives them.
    const auto& data = sent[0].second["practice_data"];
    EXPECT_EQ(data["city"], "Boston") << data.dump();
    EXPECT_EQ(data["state"], "MA") << data.dump();
    EXPECT_EQ(data["postal_code"], "02108") << data.dump();
    EXPECT_EQ(sent[1].first, "/api/users/" + devserver::demoMemberId("dana-reyes") + "/memberships");
    EXPECT_EQ(sent[1].second["isCurrent"], false);
    EXPECT_EQ(sent[1].second["startDate"], sent[1].second["endDate"]) << "the same day passes";
    ASSERT_TRUE(runAdvancing([&] { return shows(groupNames("career-group-past"), "Beacon Hill Orthodontics"); }));
    EXPECT_FALSE(shows(groupNames("career-group-current"), "Beacon Hill Orthodontics"));
    snap("work-history");
}

TEST_F(AddPracticeJourneyTest, GraceAppliesAPositionToEveryLocationOfHerChain) {
    ASSERT_NO_FATAL_FAILURE(start("grace.liu@quorvane.test", 760));
    const std::string bellevue = devserver::practiceId("liu-dental-group-bellevue");
    const std::string head = devserver::practiceId("liu-dental-group-downtown");
    ASSERT_NO_FATAL_FAILURE(searchAndPick("Liu Dental Group Bellevue", "practice-row-" + bellevue));
    ASSERT_TRUE(runAdvancing([&] { return mapped<Gtk::Widget>("add-practice-scope") != nullptr; }));
    EXPECT_TRUE(dialog()->partOfChain());
    EXPECT_EQ(dialog()->chainId(), std::optional<std::string>(head));
    EXPECT_EQ(dialog()->chainLocations().size(), 2u);
    auto* subtitle = mapped<Gtk::Label>("location-scope-subtitle");
    ASSERT_NE(subtitle, nullptr);
    EXPECT_EQ(subtitle->get_text(), "Liu Dental Group Bellevue has 3 locations. Where did you hold this position?");
    ASSERT_NO_FATAL_FAILURE(press("scope-all_locations"));
    ASSERT_TRUE(runAdvancing([&] { return dialog()->scope() == MembershipScope::allLocations; }));
    snap("details-narrow");
    ASSERT_NO_FATAL_FAILURE(press("add_practice_save"));
    ASSERT_TRUE(runAdvancing([&] { return dialog() == nullptr; }));
    const auto sent = posts();
    ASSERT_EQ(sent.size(), 1u) << "a known practice is not linked again";
    EXPECT_EQ(sent[0].first, "/api/users/" + devserver::demoMemberId("grace-liu") + "/memberships");
    EXPECT_EQ(sent[0].second["organizationId"], head);
    EXPECT_EQ(sent[0].second["membershipScope"], "all_locations");
    EXPECT_EQ(sent[0].second["roleType"], "associate");
    ASSERT_TRUE(runAdvancing([&] { return shows(groupNames("career-group-current"), "Liu Dental Group Downtown"); }));
    snap("chain-saved");

    // "Add Position" on her practice's card: the chain's head, named by the tab, without a search.
    auto* menu = mapped<Gtk::Button>("career-group-menu");
    ASSERT_NE(menu, nullptr);
    menu->clicked();
    ASSERT_TRUE(runAdvancing([&] { return mapped<Gtk::Widget>("career_menu_add_position") != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(press("career_menu_add_position"));
    ASSERT_TRUE(runAdvancing([&] { return dialog() && mapped<Gtk::Widget>("add-practice-scope") != nullptr; }));
    EXPECT_EQ(dialog()->title(), "Add Position");
    EXPECT_EQ(dialog()->step(), AddPracticeStep::details);
    EXPECT_EQ(mapped<Gtk::Widget>("add_practice_back"), nullptr);
    EXPECT_EQ(mapped<Gtk::Widget>("add_practice_change"), nullptr);
    ASSERT_TRUE(dialog()->organization().has_value());
    EXPECT_EQ(dialog()->organization()->id, head);
    EXPECT_EQ(dialog()->chainId(), std::optional<std::string>(head));
    snap("add-position");
    ASSERT_NO_FATAL_FAILURE(press("add_practice_cancel"));
    ASSERT_TRUE(runAdvancing([&] { return dialog() == nullptr; }));
    EXPECT_EQ(posts().size(), 1u) << "nothing more sent";
}
