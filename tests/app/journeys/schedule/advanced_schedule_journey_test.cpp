// The advanced work schedule dialog through the application wired like main,
// in a real window against the local backend, read as accessibility services
// read it: the demo member opens it from her own practice position's "Work
// Schedule", adds a Monday-to-Wednesday pattern and sees it in the month,
// adds an exception on a day, presses Done, and the position's line shows
// the new pattern beside the old.
#include "tests/app/journeys/schedule/schedule_journey.h"

#include <gtkmm/button.h>
#include <gtkmm/entry.h>

#include "app/config/router/app_router.h"
#include "app/core/buses/app_buses.h"
#include "app/views/profile/view/profile_settings_page.h"
#include "app/views/profile/widgets/career/work_history_stint_tile.h"
#include "app/views/profile/widgets/career_tab_content.h"
#include "app/views/schedule/dialogs/advanced_work_schedule_dialog.h"
#include "app/views/schedule/dialogs/schedule_exception_editor.h"
#include "app/views/schedule/dialogs/schedule_pattern_editor.h"
#include "app/views/schedule/widgets/consolidated_schedule_view.h"
#include "app/views/schedule/widgets/monthly_calendar_view.h"
#include "app/views/schedule/widgets/smart_schedule_display.h"
#include "devserver/server/demo_seed.h"
#include "platform/router/router.h"
#include "tests/app/widgets/gtk_test_support.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

class AdvancedScheduleJourneyTest : public ScheduleJourneyTest {
protected:
    void SetUp() override {
        tuneBackend = [this](devserver::DevServerOptions& options) {
            options.bodyTap = [this](const std::string& m, const std::string& p, const std::string& b) {
                std::lock_guard lock(bodiesMutex);
                if (m != "GET") sent.push_back(m + " " + p + " " + b);
            };
        };
        AuthViewTest::SetUp();
        wireAsTheStartUp(true);
    }
    std::mutex bodiesMutex;
    std::vector<std::string> sent;
    std::string sentText() {
        std::lock_guard lock(bodiesMutex);
        std::string out;
        for (const auto& s : sent) out += s.substr(0, 300) + "\n";
        return out;
    }
    // The editor of the position whose schedule line is `line`, open.
    SmartScheduleDisplay* openPositionShowing(const std::string& line) {
        for (Gtk::Widget* w : viewtest::findAll(window.get(), "work-history-stint")) {
            auto* tile = static_cast<WorkHistoryStintTile*>(w);
            tile->expander().set_expanded(true);
            viewtest::settle(loop);
            auto edits = viewtest::findAll(tile, "work-history-edit");
            if (edits.empty()) continue;
            static_cast<Gtk::Button*>(edits.front())->clicked();
            if (!wait([&] { return mapped("practice-position-dialog") != nullptr; })) return nullptr;
            auto* display = dynamic_cast<SmartScheduleDisplay*>(mapped("smart-schedule-display"));
            if (display && wait([&] { return display->showsPatterns(); }) && display->text() == line) return display;
            if (auto* cancel = dynamic_cast<Gtk::Button*>(mapped("practice_position_cancel"))) cancel->clicked();
            wait([&] { return mapped("practice-position-dialog") == nullptr; });
        }
        return nullptr;
    }
};

TEST_F(AdvancedScheduleJourneyTest, APatternAndAnExceptionAddedInTheDialogReachThePositionsLine) {
    openTheApp(1440, 900, {appBusesProvider.overrideWithValue(std::make_shared<AppBuses>())});
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage(kDemoEmail, kDemoPassword));
    AppRouter::authenticatedRouterConfig(*container)->go("/account/settings?initial-tab-index=4");
    ASSERT_TRUE(wait([&] { return mapped("work-history-stint") != nullptr; }));
    SmartScheduleDisplay* line = openPositionShowing("Mon, Tue, Wed, Thu, 8:00 AM - 5:00 PM");
    ASSERT_NE(line, nullptr) << "her own practice's position";
    auto* schedule = dynamic_cast<Gtk::Button*>(mapped("practice_position_schedule"));
    ASSERT_NE(schedule, nullptr);
    EXPECT_EQ(uitest::accessibleOf(*schedule).name, "Work Schedule: Mon, Tue, Wed, Thu, 8:00 AM - 5:00 PM. Edit");
    schedule->clicked();
    AdvancedWorkScheduleDialog* dialog = nullptr;
    ASSERT_TRUE(wait([&] {
        dialog = mappedUnder<AdvancedWorkScheduleDialog>(window.get());
        return dialog && dialog->scheduleView() != nullptr;
    }));
    auto entriesOnMondays = [&] {
        std::size_t most = 0;
        const auto entries = dialog->scheduleView()->monthEntries();
        for (const auto& e : entries) {
            if (e.date.weekday() != 1 || e.isOff) continue;
            most = std::max<std::size_t>(most, static_cast<std::size_t>(std::count_if(
                                                   entries.begin(), entries.end(),
                                                   [&](const auto& o) { return o.date == e.date && !o.isOff; })));
        }
        return most;
    };
    // A new pattern starts today: read the month after it.
    dialog->scheduleView()->calendar().showNextMonth();
    viewtest::settle(loop);
    EXPECT_EQ(entriesOnMondays(), 1u);

    auto* add = dynamic_cast<Gtk::Button*>(mapped("schedule_add_pattern"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(uitest::accessibleOf(*add).name, "Add schedule pattern");
    add->clicked();
    SchedulePatternEditor* editor = nullptr;
    ASSERT_TRUE(wait([&] { return (editor = mappedUnder<SchedulePatternEditor>(window.get())) != nullptr; }));
    if (auto* name = dynamic_cast<Gtk::Entry*>(mapped("schedule_pattern_name"))) name->set_text("Early week");
    for (int d = 1; d <= 3; ++d) editor->toggleDay(d, true);
    viewtest::settle(loop);
    editor->saveButton().clicked();
    viewtest::settle(loop);

    ASSERT_TRUE(wait([&] {
        dialog = mappedUnder<AdvancedWorkScheduleDialog>(window.get());
        return dialog && dialog->scheduleView() && mappedUnder<SchedulePatternEditor>(window.get()) == nullptr &&
               entriesOnMondays() == 2u;
    })) << "the new pattern works Mondays too; " << sentText();
    EXPECT_NE(sentText().find("\"pattern_name\":\"Early week\""), std::string::npos);

    // An exception on the first Tuesday of the month, through its day.
    MonthlyCalendarView& grid = dialog->scheduleView()->calendar();
    int tuesday = 1;
    while (platform::CivilDate(grid.year(), grid.month(), tuesday).weekday() != 2) ++tuesday;
    grid.cell(grid.firstCell() + tuesday - 1).clicked();
    ASSERT_TRUE(wait([&] { return mapped("schedule_day_add_exception") != nullptr; }));
    static_cast<Gtk::Button*>(mapped("schedule_day_add_exception"))->clicked();
    ScheduleExceptionEditor* exception = nullptr;
    ASSERT_TRUE(wait([&] { return (exception = mappedUnder<ScheduleExceptionEditor>(window.get())) != nullptr; }));
    exception->saveButton().clicked();
    ASSERT_TRUE(wait([&] { return dialog->lastMessage() == "Exception added"; })) << dialog->lastMessage();

    dialog->doneButton().clicked();
    ASSERT_TRUE(wait([&] { return mappedUnder<AdvancedWorkScheduleDialog>(window.get()) == nullptr; }));
    ASSERT_TRUE(wait([&] {
        auto* b = dynamic_cast<Gtk::Button*>(mapped("practice_position_schedule"));
        return b && uitest::accessibleOf(*b).name == "Work Schedule: 2 schedule patterns. Edit";
    })) << "the position's line counts the new pattern";
    saveScreenshot("advanced-schedule-journey-position");
}

}  // namespace
