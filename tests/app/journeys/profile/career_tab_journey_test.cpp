// The edit-profile page's Career tab through the application wired like
// main, in a real window against the local backend. Dana Reyes sees her
// licences under "Licenses & Certifications"; once she enters her NPI the
// section offers the licence her NPI record lists that she lacks, and she
// imports it. Omar Haddad's associate years and
// his ownership of Summit Orthodontics are one practice with two
// positions; the owner position's editor shows his weekly schedule, and
// with no schedule editor yet a tap on it changes nothing. Dana's two
// current positions show the schedule patterns the backend keeps for them,
// each asked for under her own id and the position's own.
#include "tests/app/config/quorvane_app/app_journey.h"

#include <gtkmm/button.h>

#include <algorithm>
#include <mutex>

#include "app/config/router/app_router.h"
#include "app/core/buses/app_buses.h"
#include "app/views/profile/view/profile_settings_page.h"
#include "app/views/profile/widgets/career/work_history_stint_tile.h"
#include "app/views/profile/widgets/career_tab_content.h"
#include "app/views/schedule/widgets/smart_schedule_display.h"
#include "devserver/server/demo_seed.h"
#include "platform/router/router.h"
#include "tests/app/views/profile/loopback_member_fixture.h"
#include "tests/app/widgets/gtk_test_support.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

class CareerTabJourneyTest : public AppJourneyTest {
protected:
    void SetUp() override {
        tuneBackend = [this](devserver::DevServerOptions& options) {
            options.bodyTap = [this](const std::string& m, const std::string& p, const std::string& b) {
                std::lock_guard lock(bodiesMutex);
                if (m == "POST") posted.emplace_back(p, b);
                if (m == "GET" && p.find("/schedule-patterns") != std::string::npos) patternReads.push_back(p);
            };
        };
        AuthViewTest::SetUp();
        wireAsTheStartUp(true);
    }
    // Signed in as `email` on the Career tab of the edit-profile page.
    void openCareerTabAs(const std::string& email) {
        openTheApp(1440, 900, {appBusesProvider.overrideWithValue(std::make_shared<AppBuses>())});
        ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage(email, kDemoPassword));
        AppRouter::authenticatedRouterConfig(*container)->go("/account/settings?initial-tab-index=4");
        ASSERT_TRUE(wait([&] { return tab() != nullptr; }));
    }
    Gtk::Widget* mapped(const std::string& name) {
        for (Gtk::Widget* w : viewtest::findAll(window.get(), name))
            if (w->get_mapped()) return w;
        return nullptr;
    }
    CareerTabContent* tab() {
        auto* page = dynamic_cast<ProfileSettingsPage*>(mapped("profile-settings-page"));
        return page && page->tabBuilt(4) ? dynamic_cast<CareerTabContent*>(page->tabBody(4)) : nullptr;
    }
    bool tabShows(const std::string& text) {
        const auto labels = profiletest::visibleLabels(tab());
        return std::find(labels.begin(), labels.end(), text) != labels.end();
    }
    std::string labelOf(const std::string& name) {
        auto* label = dynamic_cast<Gtk::Label*>(mapped(name));
        return label ? label->get_text() : "";
    }
    // Real answers from the backend: waits in real time, pumping the loop.
    bool wait(const std::function<bool()>& done) { return viewtest::runUntil(loop, done) || viewtest::runUntil(loop, done); }
    void snap(const std::string& name) {
        viewtest::settle(loop);
        viewtest::screenshot(*window, uitest::screenshotDir() + "/career-tab-" + name + ".png");
    }
    std::vector<std::string> postedTo(const std::string& path) {
        std::lock_guard lock(bodiesMutex);
        std::vector<std::string> out;
        for (const auto& [p, b] : posted)
            if (p == path) out.push_back(b);
        return out;
    }
    std::vector<std::string> patternPaths() {
        std::lock_guard lock(bodiesMutex);
        return patternReads;
    }
    // Opens the editor of `tile`'s position and reads its schedule line.
    std::string scheduleLineOf(WorkHistoryStintTile* tile) {
        tile->expander().set_expanded(true);
        viewtest::settle(loop);
        auto edits = viewtest::findAll(tile, "work-history-edit");
        if (edits.empty()) return "<no edit>";
        static_cast<Gtk::Button*>(edits.front())->clicked();
        if (!wait([&] { return mapped("practice-position-dialog") != nullptr; })) return "<no editor>";
        auto* display = dynamic_cast<SmartScheduleDisplay*>(mapped("smart-schedule-display"));
        std::string line = "<no schedule>";
        if (display) {
            // The patterns' line replaces the stored week's once they arrive.
            wait([&] { return display->showsPatterns(); });
            line = display->text();
        }
        return line;
    }
    void closeEditor() {
        if (auto* cancel = dynamic_cast<Gtk::Button*>(mapped("practice_position_cancel"))) cancel->clicked();
        ASSERT_TRUE(wait([&] { return mapped("practice-position-dialog") == nullptr; }));
    }
    std::mutex bodiesMutex;
    std::vector<std::pair<std::string, std::string>> posted;
    std::vector<std::string> patternReads;
};

TEST_F(CareerTabJourneyTest, TheLicencesSectionOffersTheNpiRecordsLicenceAndImportsIt) {
    ASSERT_NO_FATAL_FAILURE(openCareerTabAs(kDemoEmail));
    EXPECT_TRUE(tabShows("Licenses & Certifications"));
    EXPECT_FALSE(tabShows("1 license found from NPI")) << "no NPI on her profile yet";
    // Her NPI, typed into the dialog of the bar's badge after the tab was built.
    auto* page = dynamic_cast<ProfileSettingsPage*>(mapped("profile-settings-page"));
    auto* badge = dynamic_cast<Gtk::Button*>(mapped("profile_settings_npi_badge"));
    ASSERT_NE(badge, nullptr);
    badge->clicked();
    ASSERT_TRUE(wait([&] { return mapped("profile_settings_npi_done") != nullptr; }));
    page->npi->set_text("1234567893");
    // The lookup waits for typing to pause, on the loop's clock.
    ASSERT_TRUE(runAdvancing([&] { return tabShows("1 license found from NPI"); }));
    static_cast<Gtk::Button*>(mapped("profile_settings_npi_done"))->clicked();
    viewtest::settle(loop);
    EXPECT_TRUE(tabShows("Your professional licenses and certifications."));
    EXPECT_TRUE(tabShows("General Practice Dentistry - MI #D-10442"));
    EXPECT_TRUE(tabShows("MI • ****4821")) << "her stored licences";
    EXPECT_TRUE(tabShows("OH • ****7730"));
    EXPECT_FALSE(tabShows("DDS")) << "degrees belong to the Education tab";
    ASSERT_TRUE(wait([&] { return mapped("career-group-name") != nullptr; }));
    snap("licences");
    auto* import = dynamic_cast<Gtk::Button*>(mapped("credentials-import-licenses"));
    ASSERT_NE(import, nullptr);
    import->clicked();
    ASSERT_TRUE(wait([&] { return !tabShows("1 license found from NPI") && !postedTo("/api/user-profiles/credentials").empty(); }));
    const auto bodies = postedTo("/api/user-profiles/credentials");
    ASSERT_EQ(bodies.size(), 1u);
    const auto body = nlohmann::json::parse(bodies[0]);
    EXPECT_EQ(body.value("licenseNumber", ""), "D-10442");
    EXPECT_EQ(body.value("issuingState", ""), "MI");
    EXPECT_EQ(body.value("credentialType", ""), "license");
}

TEST_F(CareerTabJourneyTest, OmarsTwoPositionsAtSummitAreOnePracticeAndTheOwnerOneShowsItsSchedule) {
    ASSERT_NO_FATAL_FAILURE(openCareerTabAs("omar.haddad@quorvane.test"));
    ASSERT_TRUE(wait([&] { return mapped("career-group-name") != nullptr && mapped("work-history-stint") != nullptr; }));
    std::vector<std::string> names;
    for (Gtk::Widget* w : viewtest::findAll(tab(), "career-group-name"))
        names.push_back(static_cast<Gtk::Label*>(w)->get_text());
    EXPECT_EQ(names, std::vector<std::string>{"Summit Orthodontics"}) << "the society is no practice";
    EXPECT_EQ(labelOf("career-current-counts"), "(1 practice · 2 positions)");
    EXPECT_EQ(labelOf("career-group-count"), "2 positions");
    EXPECT_EQ(mapped("career-history-heading"), nullptr) << "both positions are in the current practice's card";
    const auto tiles = viewtest::findAll(tab(), "work-history-stint");
    ASSERT_EQ(tiles.size(), 2u);
    snap("omar");
    window->resize(900, 760);
    snap("omar-narrow");
    window->resize(1440, 900);

    // The current position comes first: the ownership.
    auto* owner = static_cast<WorkHistoryStintTile*>(tiles.front());
    owner->expander().set_expanded(true);
    viewtest::settle(loop);
    auto edits = viewtest::findAll(owner, "work-history-edit");
    ASSERT_FALSE(edits.empty());
    static_cast<Gtk::Button*>(edits.front())->clicked();
    ASSERT_TRUE(wait([&] { return mapped("practice-position-dialog") != nullptr; }));
    auto* display = dynamic_cast<SmartScheduleDisplay*>(mapped("smart-schedule-display"));
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->text(), "Mon-Thu 8am-5pm");
    auto* role = mapped("practice_position_role");
    ASSERT_NE(role, nullptr);
    snap("omar-owner-position");
    window->resize(900, 760);
    snap("omar-owner-position-narrow");
    window->resize(1440, 900);

    auto* schedule = dynamic_cast<Gtk::Button*>(mapped("practice_position_schedule"));
    ASSERT_NE(schedule, nullptr);
    schedule->clicked();
    viewtest::settle(loop);
    EXPECT_NE(mapped("practice-position-dialog"), nullptr) << "no editor opens yet and the position editor stays";
    static_cast<Gtk::Button*>(mapped("practice_position_cancel"))->clicked();
    ASSERT_TRUE(wait([&] { return mapped("practice-position-dialog") == nullptr; }));

    // The associate years: a past position, without schedule or transition.
    auto* associate = static_cast<WorkHistoryStintTile*>(viewtest::findAll(tab(), "work-history-stint").back());
    associate->expander().set_expanded(true);
    viewtest::settle(loop);
    edits = viewtest::findAll(associate, "work-history-edit");
    ASSERT_FALSE(edits.empty());
    static_cast<Gtk::Button*>(edits.front())->clicked();
    ASSERT_TRUE(wait([&] { return mapped("practice-position-dialog") != nullptr; }));
    EXPECT_EQ(mapped("practice-position-schedule"), nullptr);
    EXPECT_EQ(mapped("practice_position_transition"), nullptr);
    EXPECT_NE(mapped("practice_position_end"), nullptr);
    snap("omar-associate-position");
}

TEST_F(CareerTabJourneyTest, DanasPositionsShowTheirSchedulePatterns) {
    ASSERT_NO_FATAL_FAILURE(openCareerTabAs(kDemoEmail));
    ASSERT_TRUE(wait([&] { return mapped("career-group-name") != nullptr && mapped("work-history-stint") != nullptr; }));
    std::vector<std::string> lines;
    const auto tiles = viewtest::findAll(tab(), "work-history-stint");
    for (Gtk::Widget* w : tiles) {
        auto* tile = static_cast<WorkHistoryStintTile*>(w);
        std::string line = scheduleLineOf(tile);
        if (line == "<no schedule>") {
            // A past position has no schedule section.
            ASSERT_NO_FATAL_FAILURE(closeEditor());
            continue;
        }
        if (line == "Mon, Tue, Wed, Thu, 8:00 AM - 5:00 PM") {
            snap("dana-own-practice-position");
            window->resize(900, 760);
            snap("dana-own-practice-position-narrow");
            window->resize(1440, 900);
        }
        lines.push_back(line);
        ASSERT_NO_FATAL_FAILURE(closeEditor());
    }
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"Fri, 9:00 AM - 4:00 PM", "Mon, Tue, Wed, Thu, 8:00 AM - 5:00 PM"}))
        << "her own practice Monday to Thursday, Ypsilanti on its Fridays";
    const auto paths = patternPaths();
    ASSERT_FALSE(paths.empty());
    const std::string own = "/api/users/" + devserver::demoMemberId("dana-reyes") + "/memberships/by-id/";
    for (const auto& p : paths) {
        EXPECT_EQ(p.rfind(own, 0), 0u) << p;
        EXPECT_EQ(p.find("//"), std::string::npos) << p;
    }
}

}  // namespace
