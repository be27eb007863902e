// The advanced schedule dialog against the local backend program: its body
// through loading, data and error, pattern saves with the editor reopened
// after a failure, an exception added on a day, and the legacy promotion.
#include <gtest/gtest.h>
#include <httplib.h>

#include <gtkmm/window.h>

#include <csignal>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/api/api_config.h"
#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/config/theme/theme_style.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/views/schedule/dialogs/advanced_work_schedule_dialog.h"
#include "app/views/schedule/dialogs/schedule_exception_editor.h"
#include "app/views/schedule/providers/schedule_providers.h"
#include "devserver/areas/practices/practices_api.h"
#include "devserver/server/demo_seed.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "platform/ui/overlay_host.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/views/view_test_support.h"
#include "tests/devserver/devserver_session.h"
#include "tests/app/views/schedule/schedule_devserver_fixture.h"

namespace advanced_work_schedule_dialog_devserver_test {
namespace {

using namespace quorvane;
namespace vt = quorvane::viewtest;
using Json = nlohmann::json;
using platform::CivilDate;

const std::string kDana = devserver::demoMemberId("dana-reyes");
const std::string kReyes = devserver::demoId("practice-relationship", "dana-reyes-reyes-family-dentistry");

class AdvancedWorkScheduleDialogTest : public scheduletest::ScheduleDevserverTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(startProgram({"--port", "0", "--ephemeral", "--test-faults"}));
        ASSERT_NO_FATAL_FAILURE(signIn("demo@quorvane.test", kDana));
    }

    void fail(const std::string& method, const std::string& route, int status) {
        httplib::Client client("127.0.0.1", port);
        auto r = client.Post("/test/faults",
                             Json{{"method", method}, {"route", route}, {"status", status}, {"count", 1}}.dump(),
                             "application/json");
        ASSERT_TRUE(r && r->status == 200);
    }

    OrganizationMembershipModel reyes() const {
        OrganizationMembershipModel m;
        m.id = kReyes;
        m.userId = kDana;
        m.organizationId = devserver::practiceId("reyes-family-dentistry");
        return m;
    }

    // One of Dana's memberships that has no patterns.
    static OrganizationMembershipModel alumni() {
        OrganizationMembershipModel m;
        m.id = devserver::demoId("organization-membership", "dana-reyes-harvard-alumni");
        m.userId = kDana;
        m.organizationId = devserver::demoId("organization", "school-harvard");
        return m;
    }

    AdvancedWorkScheduleDialog& show(std::optional<WorkScheduleModel> legacy = std::nullopt,
                                     std::optional<OrganizationMembershipModel> membership = std::nullopt) {
        window = std::make_unique<Gtk::Window>();
        auto* host = Gtk::make_managed<platform::OverlayHost>();
        dialog = Gtk::make_managed<AdvancedWorkScheduleDialog>(*container, membership.value_or(reyes()), std::move(legacy),
                                                               CivilDate(2026, 1, 1),
                                                               [this](std::optional<bool> r) { closed = r; });
        host->add(*dialog);
        window->add(*host);
        window->set_default_size(1000, 820);
        window->show_all();
        vt::settle(loop);
        return *dialog;
    }

    std::vector<SchedulePatternModel> patterns(const std::string& membership = kReyes) {
        return loaded<std::vector<SchedulePatternModel>>(schedulePatternsProvider(SchedulePatternsKey{kDana, membership}));
    }

    std::vector<ScheduleExceptionModel> exceptions() {
        return loaded<std::vector<ScheduleExceptionModel>>(scheduleExceptionsProvider(SchedulePatternsKey{kDana, kReyes}));
    }

    static WorkScheduleModel sundayOnly() {
        WorkScheduleModel legacy;
        DayScheduleModel sunday;
        sunday.openTime = "10:00";
        legacy.days[0] = sunday;
        return legacy;
    }

    AdvancedWorkScheduleDialog* dialog = nullptr;
    std::optional<std::optional<bool>> closed;
};

TEST_F(AdvancedWorkScheduleDialogTest, LoadsIntoTheMonthAndDoneAnswersTrue) {
    auto& d = show();
    ASSERT_TRUE(devserver_session::awaitOn(loop, [&] { return d.scheduleView() != nullptr; }));
    EXPECT_EQ(d.bodyError(), "");
    // Without a legacy schedule there is nothing to promote.
    EXPECT_FALSE(d.promoteButton().get_sensitive());
    d.doneButton().clicked();
    ASSERT_TRUE(closed.has_value());
    EXPECT_EQ(*closed, std::optional<bool>(true));
}

TEST_F(AdvancedWorkScheduleDialogTest, AFailedPatternLoadShowsItsTextAndKeepsPromotionOff) {
    // A 200 without "success": a retried 5xx would hide the failure.
    fail("GET", "/api/users/:id/memberships/by-id/:mid/schedule-patterns", 200);
    auto& d = show(sundayOnly());
    ASSERT_TRUE(devserver_session::awaitOn(loop, [&] { return !d.bodyLoading(); }));
    EXPECT_NE(d.bodyError(), "");
    EXPECT_EQ(d.scheduleView(), nullptr);
    // A failed load is no empty list: promoting now would add a second weekly pattern.
    EXPECT_FALSE(d.promoteButton().get_sensitive());
    const std::size_t before = patterns().size();
    auto promoting = d.promoteLegacySchedule();
    vt::settle(loop);
    EXPECT_EQ(patterns().size(), before);
}

TEST_F(AdvancedWorkScheduleDialogTest, PromotionWithPatternsPresentIsSkipped) {
    auto& d = show(sundayOnly());
    ASSERT_TRUE(devserver_session::awaitOn(loop, [&] { return d.scheduleView() != nullptr; }));
    EXPECT_TRUE(d.promoteButton().get_sensitive());
    const std::size_t before = patterns().size();
    ASSERT_GT(before, 0u);
    auto promoting = d.promoteLegacySchedule();
    vt::settle(loop);
    EXPECT_EQ(d.lastMessage(), "Patterns already exist. Legacy promotion skipped.");
    EXPECT_EQ(patterns().size(), before);
}

TEST_F(AdvancedWorkScheduleDialogTest, ANewPatternIsCreatedAndAFailedSaveReopensTheEditorWithTheInput) {
    auto& d = show();
    ASSERT_TRUE(devserver_session::awaitOn(loop, [&] { return d.scheduleView() != nullptr; }));
    const std::size_t before = patterns().size();
    std::vector<SchedulePatternModel> opened;
    d.setPatternEditorOpener([&](Gtk::Widget&, SchedulePatternModel pattern, std::vector<OrganizationLocationModel>) {
        opened.push_back(pattern);
        if (opened.size() == 1) {
            pattern.patternName = "Early week";
            SchedulePatternDayModel monday;
            monday.dayOfWeek = 1;
            monday.startTime = "08:00";
            monday.endTime = "16:00";
            pattern.days = {monday};
        }
        if (opened.size() > 2) return platform::Future<std::optional<SchedulePatternModel>>::ready(std::nullopt);
        return platform::Future<std::optional<SchedulePatternModel>>::ready(std::move(pattern));
    });
    fail("POST", "/api/users/:id/memberships/by-id/:mid/schedule-patterns", 500);
    auto saving = d.openPatternEditor(std::nullopt);
    ASSERT_TRUE(devserver_session::awaitOn(loop, [&] { return opened.size() >= 2 && saving.isReady(); }));
    // The new one starts empty and active; the second opening holds what was entered.
    EXPECT_TRUE(opened[0].id.empty());
    EXPECT_TRUE(opened[0].isActive);
    EXPECT_EQ(opened[0].membershipId, kReyes);
    EXPECT_EQ(opened[1].patternName, std::optional<std::string>("Early week"));
    ASSERT_EQ(opened.size(), 2u) << "the retried save went through";
    EXPECT_EQ(patterns().size(), before + 1);
}

TEST_F(AdvancedWorkScheduleDialogTest, AnExceptionAddedOnADaySendsThatDate) {
    auto& d = show();
    ASSERT_TRUE(devserver_session::awaitOn(loop, [&] { return d.scheduleView() != nullptr; }));
    d.setExceptionEditorOpener([](Gtk::Widget&, CivilDate, std::vector<OrganizationLocationModel>,
                                  std::optional<ScheduleExceptionModel>) {
        ScheduleExceptionDraft draft;
        draft.reason = "   ";
        return platform::Future<std::optional<ScheduleExceptionDraft>>::ready(draft);
    });
    auto adding = d.addException(CivilDate(2026, 1, 5));
    ASSERT_TRUE(devserver_session::awaitOn(loop, [&] { return adding.isReady(); }));
    EXPECT_EQ(d.lastMessage(), "Exception added");
    std::optional<std::vector<ScheduleExceptionModel>> last;
    auto sub = platform::listen(
        *container, scheduleExceptionsProvider(SchedulePatternsKey{kDana, kReyes}),
        [&](const auto*, const auto& v) {
            if (!v.isLoading() && v.valueOrNull()) last = *v.valueOrNull();
        },
        true);
    ASSERT_TRUE(devserver_session::awaitOn(loop, [&] { return last.has_value(); }));
    bool found = false;
    for (const auto& e : *last)
        if (e.exceptionDate == CivilDate(2026, 1, 5)) {
            found = true;
            EXPECT_FALSE(e.reason.has_value()) << "a reason of spaces goes as null";
        }
    EXPECT_TRUE(found);
    EXPECT_EQ(formatDateOnly(CivilDate(2026, 1, 5)), "2026-01-05");
}

TEST_F(AdvancedWorkScheduleDialogTest, AnExistingPatternIsUpdatedInPlace) {
    auto& d = show();
    ASSERT_TRUE(devserver_session::awaitOn(loop, [&] { return d.scheduleView() != nullptr; }));
    const std::vector<SchedulePatternModel> before = patterns();
    ASSERT_FALSE(before.empty());
    d.setPatternEditorOpener([](Gtk::Widget&, SchedulePatternModel pattern, std::vector<OrganizationLocationModel>) {
        pattern.patternName = "Renamed week";
        return platform::Future<std::optional<SchedulePatternModel>>::ready(std::move(pattern));
    });
    auto saving = d.openPatternEditor(before[0]);
    ASSERT_TRUE(devserver_session::awaitOn(loop, [&] { return saving.isReady(); }));
    const std::vector<SchedulePatternModel> after = patterns();
    ASSERT_EQ(after.size(), before.size()) << "an edit is no second pattern";
    bool renamed = false;
    for (const auto& p : after)
        if (p.id == before[0].id) renamed = p.patternName == std::optional<std::string>("Renamed week");
    EXPECT_TRUE(renamed);
}

TEST_F(AdvancedWorkScheduleDialogTest, ASundayOnlyScheduleWithNoPatternsPromotesToDaySeven) {
    auto& d = show(sundayOnly(), alumni());
    ASSERT_TRUE(devserver_session::awaitOn(loop, [&] { return d.scheduleView() != nullptr; }));
    ASSERT_TRUE(patterns(alumni().id).empty());
    EXPECT_TRUE(d.promoteButton().get_sensitive());
    auto promoting = d.promoteLegacySchedule();
    ASSERT_TRUE(devserver_session::awaitOn(loop, [&] { return promoting.isReady(); }));
    EXPECT_EQ(d.lastMessage(), "Legacy schedule promoted to advanced weekly pattern");
    const std::vector<SchedulePatternModel> stored = patterns(alumni().id);
    ASSERT_EQ(stored.size(), 1u);
    ASSERT_EQ(stored[0].days.size(), 1u);
    EXPECT_EQ(stored[0].days[0].dayOfWeek, 7);
    EXPECT_EQ(stored[0].days[0].startTime, "10:00");
    EXPECT_EQ(stored[0].days[0].endTime, "17:00");
    EXPECT_EQ(stored[0].patternType, PatternType::weekly);
}

TEST_F(AdvancedWorkScheduleDialogTest, AFailedPromotionShowsItsTextAndStoresNothing) {
    auto& d = show(sundayOnly(), alumni());
    ASSERT_TRUE(devserver_session::awaitOn(loop, [&] { return d.scheduleView() != nullptr; }));
    fail("POST", "/api/users/:id/memberships/by-id/:mid/schedule-patterns", 500);
    auto promoting = d.promoteLegacySchedule();
    ASSERT_TRUE(devserver_session::awaitOn(loop, [&] { return promoting.isReady(); }));
    EXPECT_NE(d.lastMessage(), "");
    EXPECT_NE(d.lastMessage(), "Legacy schedule promoted to advanced weekly pattern");
    EXPECT_TRUE(patterns(alumni().id).empty());
    // Nothing was stored, so it may be tried again.
    EXPECT_TRUE(d.promoteButton().get_sensitive());
}

// Each failed exception write is caught and shown; the stored list stays.
TEST_F(AdvancedWorkScheduleDialogTest, FailedExceptionWritesShowTheirTextAndChangeNothing) {
    auto& d = show();
    ASSERT_TRUE(devserver_session::awaitOn(loop, [&] { return d.scheduleView() != nullptr; }));
    d.setExceptionEditorOpener([](Gtk::Widget&, CivilDate, std::vector<OrganizationLocationModel>,
                                  std::optional<ScheduleExceptionModel>) {
        ScheduleExceptionDraft draft;
        draft.type = ExceptionType::modifiedHours;
        draft.startTime = "07:00";
        draft.endTime = "11:00";
        draft.reason = "Changed";
        return platform::Future<std::optional<ScheduleExceptionDraft>>::ready(draft);
    });
    const std::vector<ScheduleExceptionModel> before = exceptions();
    ASSERT_FALSE(before.empty());
    const std::string route = "/api/users/:id/memberships/by-id/:mid/schedule-exceptions";
    struct Case {
        const char* method;
        std::string route;
        std::function<platform::Future<void>()> run;
        const char* done;
    };
    const Case cases[] = {
        {"POST", route, [&] { return d.addException(CivilDate(2026, 1, 6)); }, "Exception added"},
        {"PUT", route + "/:eid", [&] { return d.editException(before[0]); }, "Exception updated"},
        {"DELETE", route + "/:eid", [&] { return d.deleteException(before[0]); }, "Exception deleted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        fail(c.method, c.route, 500);
        auto running = c.run();
        ASSERT_TRUE(devserver_session::awaitOn(loop, [&] { return running.isReady(); }));
        EXPECT_NE(d.lastMessage(), "");
        EXPECT_NE(d.lastMessage(), c.done);
        EXPECT_EQ(exceptions(), before);
        EXPECT_FALSE(closed.has_value()) << "the dialog stays open";
    }
}

template <class W>
W* under(Gtk::Widget* w) {
    if (auto* d = dynamic_cast<W*>(w)) return d;
    if (auto* c = dynamic_cast<Gtk::Container*>(w))
        for (Gtk::Widget* child : c->get_children())
            if (auto* d = under<W>(child)) return d;
    return nullptr;
}

// The body the real exception editor's save sends, as the server took it.
TEST_F(AdvancedWorkScheduleDialogTest, TheExceptionEditorsSaveSendsAllSevenKeys) {
    auto& d = show();
    ASSERT_TRUE(devserver_session::awaitOn(loop, [&] { return d.scheduleView() != nullptr; }));
    {
        httplib::Client client("127.0.0.1", port);
        auto r = client.Post("/test/journal",
                             Json{{"route", "/api/users/:id/memberships/by-id/:mid/schedule-exceptions"}}.dump(),
                             "application/json");
        ASSERT_TRUE(r && r->status == 200);
    }
    auto adding = d.addException(CivilDate(2026, 1, 5));
    ScheduleExceptionEditor* editor = nullptr;
    ASSERT_TRUE(devserver_session::awaitOn(loop, [&] {
        vt::settle(loop, 1);
        return (editor = under<ScheduleExceptionEditor>(window.get())) != nullptr;
    }));
    editor->saveButton().clicked();
    ASSERT_TRUE(devserver_session::awaitOn(loop, [&] {
        vt::settle(loop, 1);
        return adding.isReady();
    }));
    httplib::Client client("127.0.0.1", port);
    auto r = client.Get("/test/journal");
    ASSERT_TRUE(r && r->status == 200);
    const Json journal = Json::parse(r->body);
    std::vector<nlohmann::ordered_json> posts;
    for (const auto& e : journal["requests"])
        if (e["method"] == "POST") posts.push_back(nlohmann::ordered_json::parse(e["body"].get<std::string>()));
    ASSERT_EQ(posts.size(), 1u);
    std::vector<std::string> keys;
    for (auto it = posts[0].begin(); it != posts[0].end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"pattern_id", "exception_date", "exception_type", "alternate_location_id",
                                              "start_time", "end_time", "reason"}));
    EXPECT_EQ(posts[0]["exception_date"], "2026-01-05");
    EXPECT_EQ(posts[0]["exception_type"], "day_off");
    EXPECT_EQ(d.lastMessage(), "Exception added");
}

AdvancedWorkScheduleDialog* dialogUnder(Gtk::Widget* w) {
    if (auto* d = dynamic_cast<AdvancedWorkScheduleDialog*>(w)) return d;
    if (auto* c = dynamic_cast<Gtk::Container*>(w))
        for (Gtk::Widget* child : c->get_children())
            if (auto* d = dialogUnder(child)) return d;
    return nullptr;
}

// Looked at by a person: QUORVANE_SCREENSHOT_DIR=... writes the dialog over
// a window of 1440 by 900 and of 900 wide; it keeps within either.
TEST_F(AdvancedWorkScheduleDialogTest, TheDialogAtTwoWidths) {
    for (int width : {1440, 900}) {
        SCOPED_TRACE(width);
        window = std::make_unique<Gtk::Window>();
        auto* host = Gtk::make_managed<platform::OverlayHost>();
        auto* page = Gtk::make_managed<Gtk::Box>();
        host->add(*page);
        window->add(*host);
        window->set_default_size(width, 900);
        window->show_all();
        vt::settle(loop);
        auto showing = AdvancedWorkScheduleDialog::show(*page, *container, reyes(), std::nullopt);
        ASSERT_TRUE(devserver_session::awaitOn(loop, [&] {
            vt::settle(loop, 1);
            auto* shown = dialogUnder(window.get());
            return shown && shown->scheduleView() != nullptr;
        }));
        auto* shown = dialogUnder(window.get());
        vt::settle(loop);
        EXPECT_LE(shown->get_allocated_width(), width);
        EXPECT_LE(shown->get_allocated_height(), 900);
        vt::screenshotIfAsked(*window, "advanced-work-schedule-" + std::to_string(width));
        shown->doneButton().clicked();
        vt::settle(loop);
        EXPECT_TRUE(showing.isReady());
    }
}

}  // namespace
}  // namespace advanced_work_schedule_dialog_devserver_test
