// The work schedule of the practice position editor in a real window
// against a loopback server: the line it shows (the active patterns, else
// the stored week, else that there is none), only for a current, active
// position; the schedule editor's opener gets the membership and its week,
// and only a save there makes the memberships and the patterns reload.
#include <gtest/gtest.h>

#include <gtkmm/button.h>
#include <gtkmm/window.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <mutex>

#include "app/views/profile/dialogs/practice_position_dialog.h"
#include "app/views/schedule/dialogs/advanced_work_schedule_dialog.h"
#include "app/views/schedule/widgets/smart_schedule_display.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/views/profile/loopback_member_fixture.h"
#include "tests/app/views/view_test_support.h"
#include "tests/app/widgets/gtk_test_support.h"
#include "tests/platform/http/loopback_server.h"

namespace position_schedule_test {
namespace {

using namespace quorvane;
namespace vt = quorvane::viewtest;
using Json = nlohmann::ordered_json;

const Json kMondays = {{"source", "manual"},
                       {"days", {{"1", {{"is_open", true}, {"open_time", "08:00"}, {"close_time", "17:00"}}}}}};

Json pattern(const std::string& id, const std::string& name, bool active, std::vector<int> days) {
    Json rows = Json::array();
    for (int d : days) rows.push_back({{"day_of_week", d}, {"start_time", "09:00"}, {"end_time", "13:00"}});
    return Json{{"id", id}, {"membership_id", "m1"}, {"pattern_name", name}, {"is_active", active}, {"days", rows}};
}

Json seat(bool current, const std::string& status, std::optional<Json> week) {
    Json m{{"id", "m1"},           {"userId", "u-1"},          {"organizationId", "solo"},
           {"roleType", "owner"},  {"isCurrent", current},     {"membershipStatus", status},
           {"startDate", "2016-04-01"}, {"endDate", current ? Json(nullptr) : Json("2020-01-31")},
           {"organizationType", "practice"}};
    if (week) m["customFields"] = {{"work_schedule", *week}};
    return m;
}

class PositionScheduleTest : public ::testing::Test {
protected:
    void SetUp() override { vt::startGtk(); }

    void serve(std::vector<platform::ProviderOverride> more = {}) {
        auto& s = api.server();
        s.Get(R"(/api/users/u-1/memberships)", [this](const httplib::Request&, httplib::Response& res) {
            ++membershipReads;
            res.set_content(R"({"data":[]})", "application/json");
        });
        s.Get(R"(/organizations/([^/]+))", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(Json{{"data",
                                  {{"id", "solo"}, {"name", "Summit Orthodontics"}, {"organization_type", "specialty_practice"},
                                   {"parent_organization_id", nullptr}, {"child_count", 0}}}}
                                .dump(),
                            "application/json");
        });
        s.Get(R"(/api/users/u-1/memberships/by-id/m1/schedule-patterns)", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(mutex);
            ++patternReads;
            if (patterns.is_null()) {
                res.status = 500;
                res.set_content(R"({"error":"down"})", "application/json");
                return;
            }
            res.set_content(Json{{"success", true}, {"data", patterns}}.dump(), "application/json");
        });
        api.start();
        container = profiletest::loopbackMemberContainer(api.url(), session, std::move(more));
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(700, 900);
        opener = Gtk::make_managed<Gtk::Button>("Open");
        profiletest::showInWindow(*window, *opener, *container);
    }

    void TearDown() override {
        window.reset();
        container.reset();
        loop.runUntilIdle();
        api.stop();
    }

    void setPatterns(Json list) {
        std::lock_guard lock(mutex);
        patterns = std::move(list);
    }
    Gtk::Widget* find(const std::string& name) {
        auto all = vt::findAll(window.get(), name);
        return all.empty() ? nullptr : all.front();
    }
    // Hidden while it has nothing to show.
    SmartScheduleDisplay* display() {
        auto all = vt::findAll(window.get(), "smart-schedule-display", false);
        return all.empty() ? nullptr : dynamic_cast<SmartScheduleDisplay*>(all.front());
    }
    // Opens the editor for the membership and waits for its first patterns.
    void openFor(const Json& membership) {
        PracticePositionDialog::open(*opener, *container, OrganizationMembershipModel::fromJson(membership), {})
            .then([this](bool saved) { answer = saved; })
            .ignore();
        vt::settle(loop);
        ASSERT_NE(find("practice-position-dialog"), nullptr);
    }
    bool patternsRead(int atLeast) {
        return vt::runUntil(loop, [&] {
            std::lock_guard lock(mutex);
            return patternReads >= atLeast;
        });
    }

    platform::TestEventLoop loop;
    testing_api::FakeSession session;
    testing_http::LoopbackServer api;
    std::mutex mutex;
    Json patterns = Json::array();
    int patternReads = 0;
    std::atomic<int> membershipReads = 0;
    std::optional<bool> answer;
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
    Gtk::Button* opener = nullptr;
};

TEST_F(PositionScheduleTest, TheLineShowsTheActivePatternsElseTheStoredWeekElseNone) {
    struct Case {
        const char* what;
        std::optional<Json> week;
        Json patterns;  // null: the read fails
        std::string shown;
    } cases[] = {
        {"no patterns: the stored week", kMondays, Json::array(), "Mon 8am-5pm"},
        {"one active pattern with days", kMondays,
         Json::array({pattern("p1", "Clinic days", true, {1, 3}), pattern("p2", "Paused", false, {6})}),
         "Mon, Wed, 9:00 AM - 1:00 PM"},
        {"two active patterns", std::nullopt,
         Json::array({pattern("p1", "A", true, {1}), pattern("p2", "B", true, {2})}), "2 schedule patterns"},
        {"an active pattern without days counts for nothing", std::nullopt,
         Json::array({pattern("p1", "Empty", true, {})}), "No schedule set"},
        {"a failed read: the stored week", kMondays, Json(nullptr), "Mon 8am-5pm"},
    };
    serve();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setPatterns(c.patterns);
        const int before = patternReads;
        ASSERT_NO_FATAL_FAILURE(openFor(seat(true, "active", c.week)));
        ASSERT_TRUE(patternsRead(before + 1));
        vt::settle(loop);
        ASSERT_NE(find("practice-position-schedule"), nullptr);
        ASSERT_NE(display(), nullptr);
        EXPECT_EQ(display()->text(), c.shown);
        auto* box = find("practice_position_schedule");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(uitest::accessibleOf(*box).name,
                  "Work Schedule: " + (c.shown.empty() ? std::string("No schedule set") : c.shown) + ". Edit");
        dynamic_cast<Gtk::Button*>(find("practice_position_cancel"))->clicked();
        vt::settle(loop);
        ASSERT_EQ(find("practice-position-dialog"), nullptr);
    }
}

TEST_F(PositionScheduleTest, OnlyACurrentActivePositionHasTheScheduleSection) {
    serve();
    const struct {
        bool current;
        const char* status;
        bool shown;
    } cases[] = {{true, "active", true}, {false, "active", false}, {true, "pending", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.current ? "current " : "past ") + c.status);
        ASSERT_NO_FATAL_FAILURE(openFor(seat(c.current, c.status, kMondays)));
        EXPECT_EQ(find("practice-position-schedule") != nullptr, c.shown);
        EXPECT_EQ(find("practice_position_transition") != nullptr, c.shown);
        dynamic_cast<Gtk::Button*>(find("practice_position_cancel"))->clicked();
        vt::settle(loop);
    }
}

TEST_F(PositionScheduleTest, WithoutTheEditorATapChangesNothing) {
    serve();
    ASSERT_NO_FATAL_FAILURE(openFor(seat(true, "active", kMondays)));
    ASSERT_TRUE(patternsRead(1));
    vt::settle(loop);
    const int memberships = membershipReads;
    dynamic_cast<Gtk::Button*>(find("practice_position_schedule"))->clicked();
    vt::settle(loop);
    loop.advance(std::chrono::seconds(1));
    vt::settle(loop);
    EXPECT_EQ(patternReads, 1);
    EXPECT_EQ(membershipReads, memberships);
    EXPECT_NE(find("practice-position-dialog"), nullptr) << "the position editor stays open";
    EXPECT_FALSE(answer.has_value());
}

TEST_F(PositionScheduleTest, ASaveInTheEditorReloadsTheMembershipsAndThePatterns) {
    struct Opened {
        std::string membershipId;
        std::optional<WorkScheduleModel> week;
        platform::Promise<bool> result;
    };
    std::vector<std::shared_ptr<Opened>> opened;
    serve({advancedWorkScheduleDialogProvider.overrideWithValue(AdvancedWorkScheduleOpener(
        [&opened](Gtk::Widget&, OrganizationMembershipModel m, std::optional<WorkScheduleModel> week) {
            auto o = std::make_shared<Opened>(Opened{m.id, week, {}});
            opened.push_back(o);
            return o->result.future();
        }))});
    // Something keeps the memberships read, as the Career tab does.
    auto hold = platform::listen(*container, userMembershipsProvider, [](const auto*, const auto&) {});
    ASSERT_TRUE(vt::runUntil(loop, [&] { return membershipReads >= 1; }));
    ASSERT_NO_FATAL_FAILURE(openFor(seat(true, "active", kMondays)));
    ASSERT_TRUE(patternsRead(1));
    vt::settle(loop);
    auto* box = dynamic_cast<Gtk::Button*>(find("practice_position_schedule"));

    // Closed without a save: nothing is read again.
    box->clicked();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]->membershipId, "m1");
    ASSERT_TRUE(opened[0]->week.has_value());
    EXPECT_EQ(*opened[0]->week, WorkScheduleModel::fromJson(kMondays));
    opened[0]->result.setValue(false);
    vt::settle(loop);
    EXPECT_EQ(patternReads, 1);
    EXPECT_EQ(membershipReads, 1);

    // Saved: the line shows the new pattern.
    box->clicked();
    ASSERT_EQ(opened.size(), 2u);
    setPatterns(Json::array({pattern("p1", "Clinic days", true, {2, 4})}));
    opened[1]->result.setValue(true);
    ASSERT_TRUE(vt::runUntil(loop, [&] { return display() && display()->text() == "Tue, Thu, 9:00 AM - 1:00 PM"; }));
    EXPECT_TRUE(vt::runUntil(loop, [&] { return membershipReads >= 2; }));
    EXPECT_FALSE(answer.has_value()) << "the position editor stays open";

    // A save that lands after the position editor closed still reloads.
    box->clicked();
    ASSERT_EQ(opened.size(), 3u);
    dynamic_cast<Gtk::Button*>(find("practice_position_cancel"))->clicked();
    vt::settle(loop);
    ASSERT_EQ(find("practice-position-dialog"), nullptr);
    opened[2]->result.setValue(true);
    EXPECT_TRUE(vt::runUntil(loop, [&] { return membershipReads >= 3; }));
    hold.close();
}

}  // namespace
}  // namespace position_schedule_test
