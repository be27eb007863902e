// The schedule in the profile against the local backend program: the
// settings' Schedule tab with its memberships, filter, legend and a day marked
// off from its sheet, and the Availability calendar on the member's own
// profile and on another member's, who reads "Out" and never the reason.
#include <gtest/gtest.h>
#include <httplib.h>

#include <gtkmm/window.h>

#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>
#include <csignal>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/api/api_config.h"
#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/config/theme/theme_style.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/providers/user/user_lookups.h"
#include "app/services/practice/membership_list_seams.h"
#include "app/views/profile/dialogs/day_details_sheet.h"
#include "app/views/profile/widgets/profile_schedule_calendar.h"
#include "app/views/profile/widgets/schedule_tab_content.h"
#include "app/views/schedule/dialogs/advanced_work_schedule_dialog.h"
#include "app/views/schedule/widgets/monthly_calendar_view.h"
#include "app/views/shared/providers/membership_providers.h"
#include "devserver/server/demo_seed.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "platform/time/clock.h"
#include "platform/ui/overlay_host.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/views/view_test_support.h"
#include "tests/devserver/devserver_session.h"
#include "tests/app/views/schedule/schedule_devserver_fixture.h"
#include "tests/app/widgets/gtk_test_support.h"

namespace profile_schedule_devserver_test {
namespace {

using namespace quorvane;
namespace vt = quorvane::viewtest;
using platform::CivilDate;

const std::string kDana = devserver::demoMemberId("dana-reyes");
const std::string kGrace = devserver::demoMemberId("grace-liu");
const std::string kReyes = devserver::demoId("practice-relationship", "dana-reyes-reyes-family-dentistry");
const std::string kYpsilanti = devserver::demoId("practice-relationship", "dana-reyes-lakeside-dental-ypsilanti");

class ProfileScheduleTest : public scheduletest::ScheduleDevserverTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startProgram({"--port", "0", "--ephemeral", "--test-faults"})); }

    void signIn(const std::string& email, const std::string& id, std::vector<platform::ProviderOverride> extra = {}) {
        std::vector<platform::ProviderOverride> overrides;
        overrides.push_back(currentUserIdProvider.overrideWithValue(std::optional<std::string>(id)));
        overrides.push_back(userMembershipsProvider.overrideWith(loadUserMemberships));
        for (auto& e : extra) overrides.push_back(std::move(e));
        ScheduleDevserverTest::signIn(email, id, std::move(overrides));
    }

    template <class W>
    W& show(W* widget, int width = 900) {
        window = std::make_unique<Gtk::Window>();
        auto* host = Gtk::make_managed<platform::OverlayHost>();
        host->add(*widget);
        window->add(*host);
        window->set_default_size(width, 900);
        window->show_all();
        vt::settle(loop);
        return *widget;
    }

    // The views redraw from GLib idle callbacks: run those too.
    bool until(const std::function<bool()>& done) {
        return devserver_session::awaitOn(loop, done, std::chrono::milliseconds(50), [] {
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
        });
    }
    // The tab has loaded, settled and holds at least two organizations.
    bool showsTwoOrganizations(ScheduleTabContent& tab) {
        return until([&] {
            return tab.state() == ScheduleTabContent::State::data && !tab.busy() && tab.organizations().size() >= 2;
        });
    }

};

std::vector<ComputedScheduleEntry> on(const std::vector<ComputedScheduleEntry>& entries, const CivilDate& date) {
    std::vector<ComputedScheduleEntry> out;
    for (const auto& e : entries)
        if (e.date == date) out.push_back(e);
    return out;
}

TEST_F(ProfileScheduleTest, TheTabShowsTheMembershipsFilterAndLegend) {
    ASSERT_NO_FATAL_FAILURE(signIn("demo@quorvane.test", kDana));
    auto& tab = show(Gtk::make_managed<ScheduleTabContent>(*container, CivilDate(2026, 1, 1)));
    ASSERT_TRUE(showsTwoOrganizations(tab));
    EXPECT_FALSE(tab.hintShown());
    EXPECT_GE(tab.affiliations().size(), 2u);
    ASSERT_NE(tab.calendar(), nullptr);
    // Monday 5 January at Reyes, Friday 2 January (the first week) at Lakeside.
    const auto monday = on(tab.monthEntries(), CivilDate(2026, 1, 5));
    ASSERT_EQ(monday.size(), 1u);
    EXPECT_EQ(monday[0].membershipId, kReyes);
    EXPECT_TRUE(monday[0].organizationName.has_value());
    const std::string lakeside = tab.organizations()[1].first;
    tab.setFilter(lakeside);
    vt::settle(loop);
    EXPECT_TRUE(on(tab.monthEntries(), CivilDate(2026, 1, 5)).empty()) << "another organization's pattern";
    for (const auto& e : tab.monthEntries()) EXPECT_EQ(e.membershipId, kYpsilanti);
    tab.setFilter(std::nullopt);
    vt::settle(loop);
    EXPECT_EQ(on(tab.monthEntries(), CivilDate(2026, 1, 5)).size(), 1u);
    const auto texts = vt::labelTextsUnder(window.get());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Your Affiliations"), texts.end());
    // Moving on a month recomputes from what is held.
    tab.calendar()->showNextMonth();
    vt::settle(loop);
    EXPECT_EQ(tab.month(), 2);
    EXPECT_FALSE(on(tab.monthEntries(), CivilDate(2026, 2, 2)).empty());
}

TEST_F(ProfileScheduleTest, ADayMarkedOffInTheSheetReadsOffInTheCellAndOnTheProfile) {
    ASSERT_NO_FATAL_FAILURE(signIn("demo@quorvane.test", kDana));
    auto& tab = show(Gtk::make_managed<ScheduleTabContent>(*container, CivilDate(2026, 1, 1)));
    ASSERT_TRUE(showsTwoOrganizations(tab));
    const CivilDate day(2026, 1, 5);
    tab.openDay(day, on(tab.monthEntries(), day));
    vt::settle(loop);
    auto* sheet = vt::mappedOf<DayDetailsSheet>(window.get(), "schedule-day-sheet");
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(sheet->dayOffButton(), nullptr);
    sheet->dayOffButton()->clicked();
    ASSERT_TRUE(until([&] {
        const auto entries = on(tab.monthEntries(), day);
        return !tab.busy() && entries.size() == 1 && entries[0].isOff;
    }));
    EXPECT_EQ(vt::mappedOf<DayDetailsSheet>(window.get(), "schedule-day-sheet"), nullptr) << "the sheet closed";
    const int cell = tab.calendar()->firstCell() + 4;
    const auto inCell = vt::labelTextsUnder(&tab.calendar()->cell(cell));
    EXPECT_NE(std::find(inCell.begin(), inCell.end(), "off"), inCell.end());

    // Her own profile shows the same day off with its reason.
    auto* own = Gtk::make_managed<ProfileScheduleCalendar>(*container, kDana, true, CivilDate(2026, 1, 1));
    show(own);
    ASSERT_TRUE(until(
        [&] { return own->state() == ProfileScheduleCalendar::State::data && !own->busy(); }));
    const auto entries = on(own->entries(), day);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries[0].isOff);
    const auto shown = vt::labelTextsUnder(ProfileScheduleCalendar::buildDayInfo(day, entries, true));
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Marked off from calendar"), shown.end());
}

TEST_F(ProfileScheduleTest, AnotherMembersCalendarReadsOutAndCarriesNoReason) {
    ASSERT_NO_FATAL_FAILURE(signIn("grace.liu@quorvane.test", kGrace));
    // The server's seeded day off is in its own current month.
    const CivilDate today = CivilDate::fromDateTime(platform::Clock::system().now());
    auto& calendar = show(Gtk::make_managed<ProfileScheduleCalendar>(*container, kDana, false, today));
    ASSERT_TRUE(until(
        [&] { return calendar.state() == ProfileScheduleCalendar::State::data && !calendar.busy(); }));
    bool sawOff = false;
    for (const auto& e : calendar.entries()) {
        EXPECT_FALSE(e.exceptionReason.has_value()) << "a reason reached another member";
        if (!e.isOff) continue;
        sawOff = true;
        const auto shown = vt::labelTextsUnder(ProfileScheduleCalendar::buildDayInfo(e.date, {e}, false));
        EXPECT_NE(std::find(shown.begin(), shown.end(), "Out"), shown.end());
    }

    EXPECT_TRUE(sawOff) << "the seeded day off";
    EXPECT_GE(calendar.organizations().size(), 2u);
}

TEST_F(ProfileScheduleTest, AMemberWithoutPatternsSeesNoScheduleAvailable) {
    ASSERT_NO_FATAL_FAILURE(signIn("priya.natarajan@quorvane.test", devserver::demoMemberId("priya-natarajan")));
    auto& own = show(Gtk::make_managed<ProfileScheduleCalendar>(*container, devserver::demoMemberId("priya-natarajan"),
                                                                true, CivilDate(2026, 1, 1)));
    ASSERT_TRUE(until([&] { return own.state() == ProfileScheduleCalendar::State::empty; }));
    const auto shown = vt::labelTextsUnder(window.get());
    EXPECT_NE(std::find(shown.begin(), shown.end(), "No schedule available"), shown.end());
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Set up your practice schedule in profile settings."),
              shown.end());
}

TEST_F(ProfileScheduleTest, TheSettingsTabOfAMemberWithoutPatternsShowsTheHint) {
    ASSERT_NO_FATAL_FAILURE(signIn("priya.natarajan@quorvane.test", devserver::demoMemberId("priya-natarajan")));
    auto& tab = show(Gtk::make_managed<ScheduleTabContent>(*container, CivilDate(2026, 1, 1)));
    ASSERT_TRUE(until(
        [&] { return tab.state() == ScheduleTabContent::State::data && !tab.busy(); }));
    EXPECT_TRUE(tab.hintShown());
    EXPECT_TRUE(tab.organizations().empty());
    EXPECT_TRUE(tab.monthEntries().empty());
}

// A membership's row in the day sheet closes the sheet and opens that
// membership's editor; "Done" there reloads the tab's lists.
TEST_F(ProfileScheduleTest, TheSheetsEditorLinkOpensTheMembershipsEditor) {
    std::vector<OrganizationMembershipModel> opened;
    ASSERT_NO_FATAL_FAILURE(signIn("demo@quorvane.test", kDana,
                                   {advancedWorkScheduleDialogProvider.overrideWithValue(AdvancedWorkScheduleOpener(
                                       [&](Gtk::Widget&, OrganizationMembershipModel m, std::optional<WorkScheduleModel>) {
                                           opened.push_back(m);
                                           return platform::Future<bool>::ready(true);
                                       }))}));
    auto& tab = show(Gtk::make_managed<ScheduleTabContent>(*container, CivilDate(2026, 1, 1)));
    ASSERT_TRUE(showsTwoOrganizations(tab));
    const CivilDate day(2026, 1, 5);
    tab.openDay(day, on(tab.monthEntries(), day));
    vt::settle(loop);
    ASSERT_NE(vt::mappedOf<DayDetailsSheet>(window.get(), "schedule-day-sheet"), nullptr);
    Gtk::Button* link = nullptr;
    std::function<void(Gtk::Widget*)> find = [&](Gtk::Widget* w) {
        if (auto* b = dynamic_cast<Gtk::Button*>(w); b && !link) {
            const auto texts = vt::labelTextsUnder(b);
            if (std::find(texts.begin(), texts.end(), "Reyes Family Dentistry") != texts.end() &&
                uitest::accessibleOf(*b).name.rfind("Edit schedule for ", 0) == 0)
                link = b;
        }
        if (auto* c = dynamic_cast<Gtk::Container*>(w))
            for (auto* child : c->get_children()) find(child);
    };
    ASSERT_TRUE(until([&] {
        find(window.get());
        return link != nullptr;
    })) << "a row named by its organization";
    httplib::Client server("127.0.0.1", port);
    auto started = server.Post("/test/journal",
                               nlohmann::json{{"route", "/api/users/:id/memberships/by-id/:mid/schedule-"}}.dump(),
                               "application/json");
    ASSERT_TRUE(started && started->status == 200);
    auto reads = [&] {
        auto r = server.Get("/test/journal");
        return r ? nlohmann::json::parse(r->body)["requests"].size() : 0u;
    };
    link->clicked();
    // Every membership's patterns and exceptions are read again.
    ASSERT_TRUE(until([&] { return !opened.empty() && reads() >= 2 * tab.affiliations().size(); })) << reads();
    EXPECT_EQ(vt::mappedOf<DayDetailsSheet>(window.get(), "schedule-day-sheet"), nullptr) << "the sheet closed first";
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].id, kReyes);
}

// The memberships fail to load: the tab says so and offers Retry, which
// loads them.
TEST_F(ProfileScheduleTest, AFailedLoadOfTheMembershipsOffersRetry) {
    ASSERT_NO_FATAL_FAILURE(signIn("demo@quorvane.test", kDana));
    {
        httplib::Client client("127.0.0.1", port);
        // A read is tried three times before it fails.
        auto r = client.Post("/test/faults",
                             nlohmann::json{{"method", "GET"}, {"route", "/api/users/:id/memberships"}, {"status", 500},
                                            {"count", 3}}
                                 .dump(),
                             "application/json");
        ASSERT_TRUE(r && r->status == 200);
    }
    auto& tab = show(Gtk::make_managed<ScheduleTabContent>(*container, CivilDate(2026, 1, 1)));
    ASSERT_TRUE(until([&] { return tab.state() == ScheduleTabContent::State::failed; }));
    auto texts = vt::labelTextsUnder(window.get());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Failed to load schedule data"), texts.end());
    Gtk::Button* retry = nullptr;
    std::function<void(Gtk::Widget*)> find = [&](Gtk::Widget* w) {
        if (auto* b = dynamic_cast<Gtk::Button*>(w); b && b->get_label() == "Retry") retry = b;
        if (auto* c = dynamic_cast<Gtk::Container*>(w))
            for (auto* child : c->get_children()) find(child);
    };
    find(&tab);
    ASSERT_NE(retry, nullptr);
    retry->clicked();
    ASSERT_TRUE(until([&] { return tab.state() == ScheduleTabContent::State::data && !tab.busy(); }));
    EXPECT_GE(tab.affiliations().size(), 2u);
}

// Looked at by a person: QUORVANE_SCREENSHOT_DIR=... writes the tab, its day
// sheet and the profile's calendar at 1440 and at 900 wide.
TEST_F(ProfileScheduleTest, TheTabsAtTwoWidths) {
    ASSERT_NO_FATAL_FAILURE(signIn("demo@quorvane.test", kDana));
    for (int width : {1440, 900}) {
        SCOPED_TRACE(width);
        auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
        auto* tab = Gtk::make_managed<ScheduleTabContent>(*container, CivilDate(2026, 1, 1));
        scroller->add(*tab);
        show(scroller, width);
        window->resize(width, 900);
        ASSERT_TRUE(until([&] { return tab->state() == ScheduleTabContent::State::data && !tab->busy(); }));
        vt::settle(loop);
        vt::screenshotIfAsked(*window, "schedule-tab-" + std::to_string(width));
        tab->openDay(CivilDate(2026, 1, 5), on(tab->monthEntries(), CivilDate(2026, 1, 5)));
        vt::settle(loop);
        EXPECT_NE(vt::mappedOf<DayDetailsSheet>(window.get(), "schedule-day-sheet"), nullptr);
        vt::screenshotIfAsked(*window, "schedule-day-sheet-" + std::to_string(width));
        auto* calendar = Gtk::make_managed<ProfileScheduleTab>(*container, kDana, CivilDate(2026, 1, 1));
        show(calendar, width);
        window->resize(width, 900);
        ASSERT_TRUE(until([&] {
            return calendar->calendar().state() == ProfileScheduleCalendar::State::data && !calendar->calendar().busy();
        }));
        EXPECT_TRUE(calendar->isOwnProfile());
        vt::settle(loop);
        vt::screenshotIfAsked(*window, "profile-availability-" + std::to_string(width));
    }
}

}  // namespace
}  // namespace profile_schedule_devserver_test
