// The form of one dated exception in a real window: its title, the fields
// each type shows, Save only once hours that a type needs are set, the
// draft it hands back (a trimmed reason, hidden values kept as held), an
// edit filled from the exception, and the time field's text.
#include <gtest/gtest.h>

#include <gtkmm/comboboxtext.h>
#include <gtkmm/window.h>

#include "app/config/theme/theme_style.h"
#include "app/views/schedule/dialogs/schedule_exception_editor.h"
#include "platform/time/time_of_day.h"
#include "platform/ui/overlay_host.h"
#include "tests/app/views/view_test_support.h"
#include "tests/app/widgets/gtk_test_support.h"

namespace schedule_exception_editor_test {
namespace {

using namespace quorvane;
namespace vt = quorvane::viewtest;
using platform::CivilDate;

std::vector<OrganizationLocationModel> offices() {
    OrganizationLocationModel a, b;
    a.id = "loc-a";
    a.name = "Ann Arbor office";
    b.id = "loc-y";
    b.name = "Ypsilanti office";
    return {a, b};
}

class ScheduleExceptionEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        vt::startGtk();
        ThemeStyle::instance().apply(Brightness::light, false);
    }
    void TearDown() override {
        window.reset();
        loop.runUntilIdle();
    }
    ScheduleExceptionEditor& show(std::optional<ScheduleExceptionModel> existing = std::nullopt) {
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(600, 700);
        editor = Gtk::make_managed<ScheduleExceptionEditor>(CivilDate(2026, 1, 5), offices(), existing,
                                                            [this](std::optional<ScheduleExceptionDraft> d) {
                                                                closed = true;
                                                                result = std::move(d);
                                                            });
        window->add(*editor);
        window->show_all();
        vt::settle(loop);
        return *editor;
    }

    platform::TestEventLoop loop;
    std::unique_ptr<Gtk::Window> window;
    ScheduleExceptionEditor* editor = nullptr;
    bool closed = false;
    std::optional<ScheduleExceptionDraft> result;
};

TEST_F(ScheduleExceptionEditorTest, EachTypeShowsItsFieldsAndSavesOnlyWithTheHoursItNeeds) {
    show();
    EXPECT_EQ(editor->title(), "Add Exception (1/5/2026)");
    struct Case {
        ExceptionType type;
        bool hours, location, saves;  // saves without times
    } cases[] = {
        {ExceptionType::dayOff, false, false, true},
        {ExceptionType::modifiedHours, true, false, false},
        {ExceptionType::locationChange, false, true, true},
        {ExceptionType::addedDay, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type.label()));
        editor->setType(c.type);
        vt::settle(loop, 2);
        EXPECT_EQ(editor->startChooser().is_visible(), c.hours);
        EXPECT_EQ(editor->locationChooser().is_visible(), c.location);
        EXPECT_EQ(editor->saveButton().get_sensitive(), c.saves);
        EXPECT_EQ(dynamic_cast<Gtk::ComboBoxText*>(vt::findAll(window.get(), "schedule_exception_type").front())
                      ->get_active_text(),
                  std::string(c.type.label()));
    }

    EXPECT_EQ(editor->startChooser().displayValue(), "Select");
    EXPECT_EQ(uitest::accessibleOf(editor->startChooser()).name, "Start: Select");
    vt::paintFrames(*window, loop, 2);
    vt::screenshotIfAsked(*window, "schedule-exception-editor");
}

TEST_F(ScheduleExceptionEditorTest, SaveHandsBackTheDraftWithATrimmedReasonAndHiddenValuesAsHeld) {
    ScheduleExceptionModel existing;
    existing.id = "e-1";
    existing.exceptionDate = CivilDate(2026, 1, 5);
    existing.exceptionType = ExceptionType::addedDay;
    existing.startTime = "08:00";
    existing.endTime = "12:00";
    existing.alternateLocationId = "loc-y";
    existing.reason = "Covering";
    show(existing);
    EXPECT_EQ(editor->title(), "Edit Exception (1/5/2026)");
    EXPECT_EQ(editor->locationChooser().get_active_text(), "Ypsilanti office");
    EXPECT_EQ(editor->startChooser().displayValue(), platform::formatTimeOfDay(platform::TimeOfDay{8, 0}));
    EXPECT_TRUE(editor->saveButton().get_sensitive());

    // Switched to a day off: the times and the office stay in the draft.
    editor->setType(ExceptionType::dayOff);
    editor->setReason("  Snow day \n");
    editor->saveButton().clicked();
    ASSERT_TRUE(closed);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->type, ExceptionType::dayOff);
    EXPECT_EQ(result->startTime, "08:00");
    EXPECT_EQ(result->endTime, "12:00");
    EXPECT_EQ(result->alternateLocationId, "loc-y");
    EXPECT_EQ(result->reason, "Snow day");
}

TEST_F(ScheduleExceptionEditorTest, ABlankReasonIsNoneAndCancelHandsBackNothing) {
    show();
    editor->locationChooser().set_active(0);
    editor->setReason("   ");
    EXPECT_FALSE(editor->draft().reason);
    EXPECT_FALSE(editor->draft().alternateLocationId) << "\"No location override\"";
    editor->locationChooser().set_active(1);
    EXPECT_EQ(editor->draft().alternateLocationId, "loc-a");
    auto buttons = vt::findAll(window.get(), "schedule_exception_cancel");
    ASSERT_EQ(buttons.size(), 1u);
    static_cast<Gtk::Button*>(buttons.front())->clicked();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(result);
}

TEST(ScheduleTimeChooserText, ATimeThatDoesNotReadShowsSelect) {
    vt::startGtk();
    ScheduleTimeChooser chooser("End", std::string("Time(17:30)"), {});
    EXPECT_EQ(chooser.displayValue(), platform::formatTimeOfDay(platform::TimeOfDay{17, 30}));
    chooser.setValue(std::string("25:00"));
    EXPECT_EQ(chooser.displayValue(), "Select");
    chooser.setValue(std::nullopt);
    EXPECT_EQ(chooser.displayValue(), "Select");
}

}  // namespace
}  // namespace schedule_exception_editor_test
