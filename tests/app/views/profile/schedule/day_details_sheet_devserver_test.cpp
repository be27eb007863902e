// The day sheet of the Schedule tab against the local backend program and
// its log of exception writes: the whole day off, one entry off, other hours,
// a write that fails half-way, and the day and week swaps.
#include <gtest/gtest.h>
#include <httplib.h>

#include <gtkmm/window.h>

#include <algorithm>
#include <csignal>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/api/api_config.h"
#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/config/theme/theme_style.h"
#include "app/models/schedule/schedule_computer.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/views/profile/dialogs/day_details_sheet.h"
#include "app/views/profile/widgets/schedule_month_parts.h"
#include "app/views/schedule/providers/schedule_providers.h"
#include "devserver/server/demo_seed.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "platform/ui/overlay_host.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/views/view_test_support.h"
#include "tests/devserver/devserver_session.h"
#include "tests/app/views/schedule/schedule_devserver_fixture.h"

namespace day_details_sheet_devserver_test {
namespace {

using namespace quorvane;
namespace vt = quorvane::viewtest;
using Json = nlohmann::json;
using platform::CivilDate;
using platform::TimeOfDay;

const std::string kDana = devserver::demoMemberId("dana-reyes");
const std::string kReyes = devserver::demoId("practice-relationship", "dana-reyes-reyes-family-dentistry");
const std::string kYpsilanti = devserver::demoId("practice-relationship", "dana-reyes-lakeside-dental-ypsilanti");
const std::string kAlumni = devserver::demoId("organization-membership", "dana-reyes-harvard-alumni");
const std::string kExceptions = "/api/users/:id/memberships/by-id/:mid/schedule-exceptions";

class DayDetailsSheetTest : public scheduletest::ScheduleDevserverTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(startProgram({"--port", "0", "--ephemeral", "--test-faults"}));
        ASSERT_NO_FATAL_FAILURE(signIn("demo@quorvane.test", kDana));
    }

    Json post(const std::string& path, const Json& body) {
        httplib::Client client("127.0.0.1", port);
        httplib::Headers headers{{"Authorization", "Bearer " + *session.bearer}};
        auto r = client.Post(path, headers, body.dump(), "application/json");
        EXPECT_TRUE(r && r->status < 300) << (r ? r->body : std::string("no answer"));
        return r ? Json::parse(r->body, nullptr, false) : Json();
    }
    void test(const std::string& path, const Json& body) {
        httplib::Client client("127.0.0.1", port);
        auto r = client.Post(path, body.dump(), "application/json");
        ASSERT_TRUE(r && r->status == 200);
    }
    // Every exception write the server took since the journal started.
    std::vector<Json> writes() {
        httplib::Client client("127.0.0.1", port);
        auto r = client.Get("/test/journal");
        EXPECT_TRUE(r && r->status == 200);
        std::vector<Json> out;
        if (!r) return out;
        const Json journal = Json::parse(r->body);
        for (const auto& e : journal["requests"]) {
            if (e["method"] == "GET") continue;
            Json w = e;
            w["body"] = e["body"].get<std::string>().empty() ? Json() : Json::parse(e["body"].get<std::string>());
            out.push_back(w);
        }
        return out;
    }
    void startJournal() { test("/test/journal", {{"route", kExceptions}}); }

    // The member's lists as the tab holds them, and the sheet of `date`.
    DayDetailsSheet& open(CivilDate date, std::optional<std::vector<ComputedScheduleEntry>> entries = std::nullopt) {
        input.date = date;
        input.userId = kDana;
        input.patterns.clear();
        input.exceptions.clear();
        for (const std::string& m : {kReyes, kYpsilanti}) {
            auto p = loaded<std::vector<SchedulePatternModel>>(schedulePatternsProvider(SchedulePatternsKey{kDana, m}));
            auto x =
                loaded<std::vector<ScheduleExceptionModel>>(scheduleExceptionsProvider(SchedulePatternsKey{kDana, m}));
            input.patterns.insert(input.patterns.end(), p.begin(), p.end());
            input.exceptions.insert(input.exceptions.end(), x.begin(), x.end());
        }
        auto alumni =
            loaded<std::vector<ScheduleExceptionModel>>(scheduleExceptionsProvider(SchedulePatternsKey{kDana, kAlumni}));
        input.exceptions.insert(input.exceptions.end(), alumni.begin(), alumni.end());
        OrganizationMembershipModel reyes;
        reyes.id = kReyes;
        reyes.userId = kDana;
        OrganizationMembershipModel ypsilanti;
        ypsilanti.id = kYpsilanti;
        ypsilanti.userId = kDana;
        input.memberships = {reyes, ypsilanti};
        input.entries = entries ? *entries : ScheduleComputer{}.computeSchedule(date, date, input.patterns, input.exceptions);
        input.onChanged = [this] { ++changed; };
        window = std::make_unique<Gtk::Window>();
        auto* host = Gtk::make_managed<platform::OverlayHost>();
        sheet = Gtk::make_managed<DayDetailsSheet>(*container, input, [this] { closed = true; });
        sheet->setTimePicker([this](Gtk::Widget&, platform::TimePickerOptions options) {
            helps.push_back(options.helpText);
            std::optional<TimeOfDay> next;
            if (!picks.empty()) {
                next = picks.front();
                picks.erase(picks.begin());
            }
            return platform::Future<std::optional<TimeOfDay>>::ready(next);
        });
        host->add(*sheet);
        window->add(*host);
        window->set_default_size(600, 700);
        window->show_all();
        vt::settle(loop);
        startJournal();
        return *sheet;
    }

    static ComputedScheduleEntry working(const std::string& membership, std::optional<std::string> pattern,
                                         std::string name) {
        ComputedScheduleEntry e;
        e.date = CivilDate(2026, 1, 5);
        e.membershipId = membership;
        e.patternId = std::move(pattern);
        e.organizationName = std::move(name);
        e.startTime = "08:00";
        e.endTime = "17:00";
        return e;
    }

    DayDetailsInput input;
    DayDetailsSheet* sheet = nullptr;
    bool closed = false;
    int changed = 0;
    std::vector<TimeOfDay> picks;
    std::vector<std::string> helps;
};

const std::string kWeekdays = devserver::demoId("schedule-pattern", "dana-reyes-reyes-family-weekdays");

TEST_F(DayDetailsSheetTest, TheWholeDayOffOfFiveJanuary) {
    auto& s = open(CivilDate(2026, 1, 5));
    EXPECT_EQ(scheduleDateLabel(CivilDate(2026, 1, 5)), "Monday, January 5");
    const auto shown = vt::labelTextsUnder(window.get());
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Monday, January 5"), shown.end());
    ASSERT_EQ(s.workingEntries().size(), 1u);
    ASSERT_NE(s.dayOffButton(), nullptr);
    auto running = s.quickDayOff();
    ASSERT_TRUE(devserver_session::awaitOn(loop, [&] { return running.isReady(); }));
    const auto sent = writes();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["method"], "POST");
    EXPECT_NE(sent[0]["path"].get<std::string>().find(kReyes), std::string::npos);
    EXPECT_EQ(sent[0]["body"]["exception_date"], "2026-01-05");
    EXPECT_EQ(sent[0]["body"]["exception_type"], "day_off");
    EXPECT_EQ(sent[0]["body"]["reason"], "Marked off from calendar");
    EXPECT_EQ(sent[0]["body"]["pattern_id"], kWeekdays);
    EXPECT_EQ(s.lastMessage(), "Marked 1/5 as day off");
    EXPECT_EQ(changed, 1);
    EXPECT_TRUE(closed);
}

TEST_F(DayDetailsSheetTest, WhenTheSecondOfThreeFailsTheThirdIsNotSentAndARetrySendsOnlyTheRest) {
    auto& s = open(CivilDate(2026, 1, 5), std::vector<ComputedScheduleEntry>{working(kReyes, kWeekdays, "Reyes"),
                                                                            working(kYpsilanti, std::nullopt, "Lakeside"),
                                                                            working(kReyes, std::nullopt, "Reyes")});
    test("/test/faults", {{"method", "POST"}, {"route", kExceptions}, {"status", 500}, {"after", 1}});
    auto running = s.quickDayOff();
    ASSERT_TRUE(devserver_session::awaitOn(loop, [&] { return running.isReady(); }));
    auto sent = writes();
    ASSERT_EQ(sent.size(), 2u) << "the third is never sent";
    EXPECT_TRUE(sent[0]["fault"].is_null());
    EXPECT_EQ(sent[1]["fault"], 500);
    EXPECT_FALSE(closed) << "the sheet stays open";
    EXPECT_TRUE(s.lastMessageWasError());
    EXPECT_FALSE(s.busy());
    // The calendar shows the day off that went through.
    EXPECT_EQ(changed, 1);
    // The first is off now: a retry sends the other two only.
    auto again = s.quickDayOff();
    ASSERT_TRUE(devserver_session::awaitOn(loop, [&] { return again.isReady(); }));
    sent = writes();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_NE(sent[2]["path"].get<std::string>().find(kYpsilanti), std::string::npos);
    EXPECT_NE(sent[3]["path"].get<std::string>().find(kReyes), std::string::npos);
    EXPECT_TRUE(closed);
}

TEST_F(DayDetailsSheetTest, ChangeHoursOnTheSecondTileWritesForItsOwnMembershipAsPicked) {
    auto& s = open(CivilDate(2026, 1, 5), std::vector<ComputedScheduleEntry>{working(kReyes, kWeekdays, "Reyes"),
                                                                            working(kYpsilanti, std::nullopt, "Lakeside")});
    picks = {TimeOfDay{17, 30}, TimeOfDay{8, 0}};
    s.changeHoursButton(1).clicked();
    ASSERT_TRUE(devserver_session::awaitOn(loop, [&] { return closed || s.lastMessageWasError(); }));
    EXPECT_EQ(helps, (std::vector<std::string>{"New start time", "New end time"}));
    const auto sent = writes();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0]["path"].get<std::string>().find(kYpsilanti), std::string::npos);
    EXPECT_EQ(sent[0]["body"]["exception_type"], "modified_hours");
    EXPECT_EQ(sent[0]["body"]["start_time"], "17:30");
    EXPECT_EQ(sent[0]["body"]["end_time"], "08:00");
    EXPECT_EQ(sent[0]["body"]["reason"], "Changed from calendar");
    EXPECT_EQ(s.lastMessage(), "Hours updated for 1/5");
}

TEST_F(DayDetailsSheetTest, CancellingTheEndTimeWritesNothing) {
    auto& s = open(CivilDate(2026, 1, 5));
    picks = {TimeOfDay{9, 0}};
    auto running = s.quickChangeHours(s.workingEntries().at(0));
    vt::settle(loop);
    EXPECT_TRUE(running.isReady());
    EXPECT_TRUE(writes().empty());
    EXPECT_FALSE(closed);
    EXPECT_FALSE(s.busy());
}

// Each day off names the entry's own pattern: none for an added day.
TEST_F(DayDetailsSheetTest, MarkOffNamesTheEntrysOwnPattern) {
    const std::string second = devserver::demoId("schedule-pattern", "dana-reyes-ypsilanti-fridays");
    struct Case {
        std::optional<std::string> pattern;
        Json expected;
    };
    const Case cases[] = {{second, Json(second)}, {std::nullopt, Json(nullptr)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.dump());
        closed = false;
        auto& s = open(CivilDate(2026, 1, 5),
                       std::vector<ComputedScheduleEntry>{working(kReyes, kWeekdays, "Reyes"),
                                                          working(kYpsilanti, c.pattern, "Lakeside")});
        const std::size_t before = writes().size();
        s.markOffButton(1).clicked();
        ASSERT_TRUE(devserver_session::awaitOn(loop, [&] { return closed || s.lastMessageWasError(); }));
        const auto sent = writes();
        ASSERT_EQ(sent.size(), before + 1);
        const Json& body = sent.back()["body"];
        ASSERT_TRUE(body.contains("pattern_id"));
        EXPECT_EQ(body["pattern_id"], c.expected);
        EXPECT_NE(sent.back()["path"].get<std::string>().find(kYpsilanti), std::string::npos);
        EXPECT_EQ(s.lastMessage(), "Lakeside marked off for 1/5");
    }
}

TEST_F(DayDetailsSheetTest, ADaySwapReplacesOnlyItsOwnSwapsThenOffsThenAdds) {
    // Earlier swaps on the day: one of Reyes's, one of a membership that takes no part.
    const Json reyesSwap = post("/api/users/" + kDana + "/memberships/by-id/" + kReyes + "/schedule-exceptions",
                                {{"exception_date", "2026-01-05"}, {"exception_type", "day_off"}, {"reason", "Day swap"}});
    post("/api/users/" + kDana + "/memberships/by-id/" + kAlumni + "/schedule-exceptions",
         {{"exception_date", "2026-01-05"}, {"exception_type", "day_off"}, {"reason", "Day swap"}});
    auto& s = open(CivilDate(2026, 1, 5), std::vector<ComputedScheduleEntry>{working(kReyes, kWeekdays, "Reyes")});
    ASSERT_NE(s.swapDayButton(), nullptr);
    std::optional<SwapOffer> offered;
    s.setSwapChooser([&](Gtk::Widget&, SwapOffer offer) {
        offered = offer;
        return platform::Future<std::optional<SchedulePatternOrganization>>::ready(offer.candidates.at(0));
    });
    picks = {TimeOfDay{9, 0}, TimeOfDay{16, 0}};
    auto running = s.swapDay();
    ASSERT_TRUE(devserver_session::awaitOn(loop, [&] { return running.isReady(); }));
    ASSERT_TRUE(offered);
    ASSERT_TRUE(offered->current);
    EXPECT_EQ(offered->current->membershipId, kReyes);
    ASSERT_EQ(offered->candidates.size(), 1u);
    EXPECT_EQ(offered->candidates[0].membershipId, kYpsilanti);
    const auto sent = writes();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0]["method"], "DELETE");
    EXPECT_NE(sent[0]["path"].get<std::string>().find(reyesSwap["data"]["id"].get<std::string>()), std::string::npos);
    EXPECT_EQ(sent[1]["body"]["exception_type"], "day_off");
    EXPECT_FALSE(sent[1]["body"].contains("pattern_id"));
    EXPECT_NE(sent[1]["path"].get<std::string>().find(kReyes), std::string::npos);
    EXPECT_EQ(sent[2]["body"]["exception_type"], "added_day");
    EXPECT_EQ(sent[2]["body"]["start_time"], "09:00");
    EXPECT_EQ(sent[2]["body"]["reason"], "Day swap");
    EXPECT_NE(sent[2]["path"].get<std::string>().find(kYpsilanti), std::string::npos);
    EXPECT_EQ(s.lastMessage(), "Swapped to " + offered->candidates[0].orgName + " on 1/5");
}

TEST_F(DayDetailsSheetTest, AWeekSwapAcrossTheYearsEndOffsTheDaysOfBothMonths) {
    EXPECT_EQ(weekDatesOf(CivilDate(2025, 12, 31)).front(), CivilDate(2025, 12, 29));
    EXPECT_EQ(weekDatesOf(CivilDate(2025, 12, 31)).back(), CivilDate(2026, 1, 4));
    // An earlier week swap of Reyes's, and one of a membership that takes no part.
    const Json reyesSwap = post("/api/users/" + kDana + "/memberships/by-id/" + kReyes + "/schedule-exceptions",
                                {{"exception_date", "2026-01-03"},
                                 {"exception_type", "added_day"},
                                 {"start_time", "09:00"},
                                 {"end_time", "12:00"},
                                 {"reason", "Week swap"}});
    post("/api/users/" + kDana + "/memberships/by-id/" + kAlumni + "/schedule-exceptions",
         {{"exception_date", "2025-12-30"}, {"exception_type", "day_off"}, {"reason", "Week swap"}});
    auto& s = open(CivilDate(2025, 12, 29));
    std::optional<SwapOffer> offered;
    std::optional<SwapConfirmation> asked;
    s.setSwapChooser([&](Gtk::Widget&, SwapOffer offer) {
        offered = offer;
        return platform::Future<std::optional<SchedulePatternOrganization>>::ready(offer.candidates.at(0));
    });
    s.setSwapConfirmer([&](Gtk::Widget&, SwapConfirmation c) {
        asked = c;
        return platform::Future<bool>::ready(true);
    });
    auto running = s.swapWeek();
    ASSERT_TRUE(devserver_session::awaitOn(loop, [&] { return running.isReady(); }));
    ASSERT_TRUE(offered && asked);
    EXPECT_EQ(offered->weekRange, "12/29 \u2013 1/2");
    EXPECT_EQ(asked->weekRange, "12/29 \u2013 1/2");
    ASSERT_TRUE(offered->current);
    EXPECT_EQ(asked->removing, offered->current->orgName);
    std::vector<std::string> deleted;
    for (const auto& w : writes())
        if (w["method"] == "DELETE") deleted.push_back(w["path"]);
    ASSERT_EQ(deleted.size(), 1u) << "only the swapped memberships' swaps";
    EXPECT_NE(deleted[0].find(reyesSwap["data"]["id"].get<std::string>()), std::string::npos);
    EXPECT_EQ(writes().front()["method"], "DELETE") << "deletions first";
    std::vector<std::string> offs;
    for (const auto& w : writes())
        if (w["body"].is_object() && w["body"]["exception_type"] == "day_off" &&
            w["path"].get<std::string>().find(kReyes) != std::string::npos)
            offs.push_back(w["body"]["exception_date"]);
    // Its added Saturday counts as worked: the decisions read the week as it was before the deletions.
    EXPECT_EQ(offs, (std::vector<std::string>{"2025-12-29", "2025-12-30", "2025-12-31", "2026-01-01", "2026-01-03"}));
    EXPECT_TRUE(closed);
}

}  // namespace
}  // namespace day_details_sheet_devserver_test
