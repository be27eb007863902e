// The form of one recurring pattern in a real window: the weeks it saves and
// in which order, the type switch that hides but keeps them, bulk and day
// copies, a location template keyed from Sunday, names and breaks as saved,
// a paused pattern kept paused, the dates and weeks it refuses, and the
// date picker's bounds.
#include <gtest/gtest.h>

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/togglebutton.h>
#include <gtkmm/window.h>

#include <functional>

#include "app/config/theme/theme_style.h"
#include "app/views/schedule/dialogs/schedule_pattern_editor.h"
#include "platform/ui/overlay_host.h"
#include "tests/app/views/view_test_support.h"
#include "tests/app/widgets/gtk_test_support.h"

namespace schedule_pattern_editor_test {
namespace {

using namespace quorvane;
namespace vt = quorvane::viewtest;
using platform::CivilDate;

Gtk::Widget* findWidget(Gtk::Widget* w, const std::function<bool(Gtk::Widget&)>& match) {
    if (!w || !w->get_visible()) return nullptr;
    if (match(*w)) return w;
    if (auto* c = dynamic_cast<Gtk::Container*>(w))
        for (Gtk::Widget* child : c->get_children())
            if (auto* found = findWidget(child, match)) return found;
    return nullptr;
}
Gtk::Widget* findByName(Gtk::Widget& root, const std::string& name) {
    return findWidget(&root, [&](Gtk::Widget& w) { return w.get_name() == name; });
}
Gtk::Button* findButtonByLabel(Gtk::Widget& root, const std::string& label) {
    return dynamic_cast<Gtk::Button*>(findWidget(&root, [&](Gtk::Widget& w) {
        auto* b = dynamic_cast<Gtk::Button*>(&w);
        if (!b) return false;
        if (b->get_label() == label) return true;
        return findWidget(b, [&](Gtk::Widget& x) {
                   auto* l = dynamic_cast<Gtk::Label*>(&x);
                   return l && l->get_text() == label;
               }) != nullptr;
    }));
}
Gtk::Button* findButtonByTooltip(Gtk::Widget& root, const std::string& tip) {
    return dynamic_cast<Gtk::Button*>(findWidget(&root, [&](Gtk::Widget& w) {
        return dynamic_cast<Gtk::Button*>(&w) && w.get_tooltip_text() == tip;
    }));
}

class SchedulePatternEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        vt::startGtk();
        ThemeStyle::instance().apply(Brightness::light, false);
    }
    void TearDown() override {
        window.reset();
        loop.runUntilIdle();
    }
    SchedulePatternEditor& show(SchedulePatternModel pattern = fresh(),
                                std::vector<OrganizationLocationModel> locations = {}) {
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(900, 800);
        editor = Gtk::make_managed<SchedulePatternEditor>(
            std::move(pattern), std::move(locations), nullptr, CivilDate(2026, 12, 31),
            [this](SchedulePatternModel p) { saved.push_back(std::move(p)); }, [this] { cancelled = true; });
        auto* host = Gtk::make_managed<platform::OverlayHost>();
        host->add(*editor);
        window->add(*host);
        window->show_all();
        vt::settle(loop);
        return *editor;
    }
    static SchedulePatternModel fresh() {
        SchedulePatternModel p;
        p.membershipId = "m-1";
        return p;
    }
    SchedulePatternModel saveOnce() {
        editor->saveButton().clicked();
        vt::settle(loop);
        EXPECT_EQ(saved.size(), 1u) << editor->lastMessage();
        return saved.empty() ? SchedulePatternModel{} : saved.back();
    }

    platform::TestEventLoop loop;
    std::unique_ptr<Gtk::Window> window;
    SchedulePatternEditor* editor = nullptr;
    std::vector<SchedulePatternModel> saved;
    bool cancelled = false;
};

TEST_F(SchedulePatternEditorTest, WeeksSaveInTheOrderTickedAndSwitchingToWeeklyHidesButKeepsThem) {
    show();
    editor->setPatternType(PatternType::monthlyWeeks);
    vt::settle(loop);
    EXPECT_TRUE(editor->weeksSection().is_visible());
    EXPECT_NE(findButtonByLabel(*window, "Last"), nullptr);
    editor->setWeekTicked(3, true);
    editor->setWeekTicked(1, true);
    EXPECT_EQ(saveOnce().weekOfMonth, (std::vector<int>{3, 1}));

    saved.clear();
    editor->setPatternType(PatternType::weekly);
    vt::settle(loop);
    EXPECT_FALSE(editor->weeksSection().is_visible());
    EXPECT_EQ(saveOnce().weekOfMonth, std::nullopt);
    editor->setPatternType(PatternType::monthlyWeeks);
    EXPECT_EQ(editor->weeksOfMonth(), (std::vector<int>{3, 1}));
}

TEST_F(SchedulePatternEditorTest, MonthlyWeeksWithNothingTickedIsRefusedUnlessTheLastFullWeekIs) {
    show();
    editor->setPatternType(PatternType::monthlyWeeks);
    editor->saveButton().clicked();
    vt::settle(loop);
    EXPECT_TRUE(saved.empty());
    EXPECT_FALSE(editor->lastMessage().empty());
    editor->setUseLastFullWeek(true);
    const auto p = saveOnce();
    EXPECT_EQ(p.weekOfMonth, std::vector<int>{});
    EXPECT_TRUE(p.useLastFullWeek);
}

TEST_F(SchedulePatternEditorTest, UntilBeforeFromIsRefusedWithAMessage) {
    show();
    editor->setEffectiveFrom(CivilDate(2026, 3, 1));
    editor->setEffectiveUntil(CivilDate(2026, 2, 1));
    editor->saveButton().clicked();
    vt::settle(loop);
    EXPECT_TRUE(saved.empty());
    EXPECT_NE(editor->lastMessage().find("Effective Until"), std::string::npos);
    editor->setEffectiveUntil(CivilDate(2026, 3, 1));
    EXPECT_EQ(saveOnce().effectiveUntil, CivilDate(2026, 3, 1));
}

TEST_F(SchedulePatternEditorTest, WeekdaysFromOnlySaturdayFillMondayToFridayAndLeaveSunday) {
    show();
    editor->applyToWeekdays();
    EXPECT_EQ(editor->lastMessage(), "Set at least one day first, then use bulk copy.");
    editor->toggleDay(6, true);
    auto sat = *editor->day(6);
    sat.startTime = "08:00";
    sat.endTime = "12:00";
    sat.breakStart = "10:00";
    sat.breakEnd = "10:15";
    editor->updateDay(6, sat);
    editor->applyToWeekdays();
    EXPECT_EQ(editor->lastMessage(), "Copied schedule to weekdays.");
    for (int d = 1; d <= 5; ++d) {
        SCOPED_TRACE(d);
        ASSERT_TRUE(editor->day(d));
        EXPECT_EQ(editor->day(d)->dayOfWeek, d);
        EXPECT_EQ(editor->day(d)->startTime, "08:00");
        EXPECT_EQ(editor->day(d)->breakEnd, "10:15");
    }
    EXPECT_FALSE(editor->day(7));
    editor->setPatternType(PatternType::monthlyWeeks);
    editor->setWeekTicked(2, true);
    editor->setEffectiveFrom(CivilDate(2026, 1, 5));
    for (int width : {1440, 900}) {
        window->resize(width, 900);
        vt::runUntil(loop, [&] { return window->get_allocated_width() == width; });
        vt::settle(loop);
        vt::screenshotIfAsked(*window, "schedule_pattern_editor_" + std::to_string(width));
    }
    const auto p = saveOnce();
    ASSERT_EQ(p.days.size(), 6u);
    EXPECT_EQ(p.days.front().dayOfWeek, 1);
    EXPECT_EQ(p.days.back().dayOfWeek, 6);
}

TEST_F(SchedulePatternEditorTest, ACopyDialogsCopyWaitsForATickAndDoesNotListTheSourceDay) {
    show();
    editor->toggleDay(2, true);
    vt::settle(loop);
    Gtk::Button* copyIcon = findButtonByTooltip(editor->dayRow(2), "Copy this day to other days");
    ASSERT_NE(copyIcon, nullptr);
    copyIcon->clicked();
    vt::settle(loop);
    Gtk::Widget* dialog = findByName(*window, "schedule_pattern_copy_dialog");
    ASSERT_NE(dialog, nullptr);
    auto* copy = dynamic_cast<Gtk::Button*>(findByName(*dialog, "schedule_pattern_copy"));
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->get_sensitive());
    EXPECT_EQ(findButtonByLabel(*dialog, "Tuesday"), nullptr);
    auto* friday = dynamic_cast<Gtk::ToggleButton*>(findButtonByLabel(*dialog, "Friday"));
    ASSERT_NE(friday, nullptr);
    friday->set_active(true);
    EXPECT_TRUE(copy->get_sensitive());
    copy->clicked();
    vt::settle(loop);
    ASSERT_TRUE(editor->day(5));
    EXPECT_EQ(editor->day(5)->startTime, "09:00");
    EXPECT_EQ(editor->day(5)->dayOfWeek, 5);
}

TEST_F(SchedulePatternEditorTest, ATemplateKeyedFromSundayFillsSundayFromKeyZero) {
    OrganizationLocationModel office;
    office.id = "loc-1";
    office.name = "Main office";
    office.defaultScheduleTemplate = nlohmann::ordered_json::parse(R"({"days": {
        "0": {"is_open": true, "open_time": "10:00", "close_time": "14:00"},
        "1": {"is_open": true, "open_time": "08:00", "close_time": "16:00"},
        "2": {"is_open": false}, "3": {"is_open": true, "is_24_hours": true},
        "4": null, "5": {"is_open": true}, "6": {"is_open": true, "open_time": "09:30", "close_time": "12:00"}}})");
    show(fresh(), {office});
    editor->selectLocation("loc-1");
    vt::settle(loop);
    struct Case {
        int day;
        std::optional<std::pair<std::string, std::string>> hours;
    } cases[] = {{7, {{"10:00", "14:00"}}}, {1, {{"08:00", "16:00"}}}, {2, std::nullopt}, {3, {{"00:00", "23:59"}}},
                 {4, std::nullopt},        {5, {{"09:00", "17:00"}}}, {6, {{"09:30", "12:00"}}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.day);
        ASSERT_EQ(editor->day(c.day).has_value(), c.hours.has_value());
        if (!c.hours) continue;
        EXPECT_EQ(editor->day(c.day)->startTime, c.hours->first);
        EXPECT_EQ(editor->day(c.day)->endTime, c.hours->second);
    }
    EXPECT_EQ(saveOnce().locationId, "loc-1");
}

TEST_F(SchedulePatternEditorTest, NamesAndBreaksSaveAsTypedOrAbsent) {
    show();
    editor->toggleDay(1, true);
    auto mon = *editor->day(1);
    mon.breakStart = "12:00";
    mon.breakEnd = "13:00";
    editor->updateDay(1, mon);
    editor->setName("   ");
    auto p = saveOnce();
    EXPECT_EQ(p.patternName, "   ");
    EXPECT_EQ(p.days.at(0).breakStart, "12:00");

    saved.clear();
    vt::settle(loop);
    Gtk::Button* clear = findButtonByTooltip(editor->dayRow(1), "Clear break start");
    ASSERT_NE(clear, nullptr);
    clear->clicked();
    vt::settle(loop);
    EXPECT_EQ(editor->day(1)->breakStart, "");
    editor->setName("");
    p = saveOnce();
    EXPECT_EQ(p.patternName, std::nullopt);
    EXPECT_EQ(p.days.at(0).breakStart, std::nullopt);
    EXPECT_EQ(p.days.at(0).breakEnd, "13:00");
}

TEST_F(SchedulePatternEditorTest, AnExistingPatternKeepsItsPauseAndIdAndANewOneIsActive) {
    SchedulePatternModel paused = fresh();
    paused.id = "p-9";
    paused.isActive = false;
    paused.priority = 4;
    SchedulePatternDayModel tue;
    tue.id = "d-1";
    tue.dayOfWeek = 2;
    tue.startTime = "7:5";
    tue.endTime = "15:00";
    paused.days = {tue};
    show(paused);
    auto p = saveOnce();
    EXPECT_EQ(p.id, "p-9");
    EXPECT_FALSE(p.isActive);
    EXPECT_EQ(p.priority, 4);
    ASSERT_EQ(p.days.size(), 1u);
    EXPECT_EQ(p.days[0].id, std::nullopt);
    EXPECT_EQ(p.days[0].startTime, "7:5");

    saved.clear();
    SchedulePatternModel added = fresh();
    added.isActive = false;
    show(added);
    EXPECT_TRUE(saveOnce().isActive);
}

TEST_F(SchedulePatternEditorTest, TheDatePickerAlwaysOpensInsideItsBounds) {
    struct Case {
        std::optional<CivilDate> value;
        CivilDate today, initial, first, last;
    } cases[] = {
        {std::nullopt, CivilDate(2026, 12, 31), CivilDate(2026, 12, 31), CivilDate(2020, 1, 1), CivilDate(2030, 1, 1)},
        {CivilDate(2025, 3, 7), CivilDate(2026, 12, 31), CivilDate(2025, 3, 7), CivilDate(2020, 1, 1),
         CivilDate(2030, 1, 1)},
        {std::nullopt, CivilDate(2031, 6, 2), CivilDate(2031, 6, 2), CivilDate(2020, 1, 1), CivilDate(2031, 6, 2)},
        {CivilDate(2019, 5, 1), CivilDate(2026, 1, 1), CivilDate(2019, 5, 1), CivilDate(2019, 5, 1),
         CivilDate(2030, 1, 1)},
    };
    for (const auto& c : cases) {
        const auto o = SchedulePatternEditor::datePickerOptions(c.value, c.today);
        EXPECT_EQ(o.initialDate, c.initial);
        EXPECT_EQ(o.firstDate, c.first);
        EXPECT_EQ(o.lastDate, c.last);
    }
}

}  // namespace
}  // namespace schedule_pattern_editor_test
