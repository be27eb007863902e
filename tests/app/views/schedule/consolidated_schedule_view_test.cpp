// An affiliation's schedule overview in a real window: the organizations
// listed once, the filter row only for two or more, the filter hiding other
// organizations' patterns but never exceptions, the month following the
// grid's header, the empty list's add actions, and a day's details: its
// rows, its one action at a time, closing after a done action and staying
// open after a failed one. The time texts read as the dialog reads them.
#include <gtest/gtest.h>

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "app/config/theme/theme_style.h"
#include "app/views/schedule/widgets/consolidated_schedule_view.h"
#include "app/views/schedule/widgets/monthly_calendar_view.h"
#include "platform/ui/overlay_host.h"
#include "tests/app/views/view_test_support.h"

namespace consolidated_schedule_view_test {
namespace {

using namespace quorvane;
namespace vt = quorvane::viewtest;
using platform::CivilDate;
using platform::TimeOfDay;

SchedulePatternModel weekly(const std::string& id, std::optional<std::string> org, std::optional<std::string> orgName,
                            std::vector<int> days) {
    SchedulePatternModel p;
    p.id = id;
    p.membershipId = "m-1";
    p.patternName = id;
    p.organizationId = std::move(org);
    p.organizationName = std::move(orgName);
    for (int d : days) {
        SchedulePatternDayModel row;
        row.dayOfWeek = d;
        row.startTime = "09:00";
        row.endTime = "17:00";
        p.days.push_back(row);
    }
    return p;
}

ScheduleExceptionModel exceptionOn(CivilDate d, ExceptionType type, std::optional<std::string> start = std::nullopt,
                                   std::optional<std::string> end = std::nullopt) {
    ScheduleExceptionModel e;
    e.id = "e-" + d.toString();
    e.membershipId = "m-1";
    e.exceptionDate = d;
    e.exceptionType = type;
    e.startTime = std::move(start);
    e.endTime = std::move(end);
    return e;
}

std::vector<std::string> labelsUnder(Gtk::Widget* root) {
    std::vector<std::string> out;
    std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* w) {
        if (!w || !w->get_visible()) return;
        if (auto* l = dynamic_cast<Gtk::Label*>(w)) out.push_back(l->get_text());
        if (auto* c = dynamic_cast<Gtk::Container*>(w))
            for (auto* child : c->get_children()) walk(child);
    };
    walk(root);
    return out;
}

bool has(const std::vector<std::string>& all, const std::string& text) {
    return std::find(all.begin(), all.end(), text) != all.end();
}

TEST(ScheduleDayTexts, TimesReadAsTheDialogReadsThem) {
    struct Case {
        const char* text;
        std::optional<TimeOfDay> time;
    } cases[] = {
        {"09:30", TimeOfDay{9, 30}},   {"Time(09:30)", TimeOfDay{9, 30}}, {" 9:5 ", TimeOfDay{9, 5}},
        {"17:45:00", TimeOfDay{17, 45}}, {"24:00", std::nullopt},           {"12:60", std::nullopt},
        {"9", std::nullopt},           {"ab:cd", std::nullopt},           {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseScheduleTime(c.text), c.time) << c.text;
    const std::string eight = platform::formatTimeOfDay(TimeOfDay{8, 0});
    const std::string noon = platform::formatTimeOfDay(TimeOfDay{12, 0});
    EXPECT_EQ(formatHoursRange("08:00", "12:00", "fallback"), eight + " - " + noon);
    EXPECT_EQ(formatHoursRange("08:00", "late", "fallback"), "fallback");
    EXPECT_EQ(formatHoursRange(std::nullopt, "12:00", "fallback"), "fallback");

    const CivilDate d(2024, 5, 7);
    EXPECT_EQ(formatExceptionDisplay(exceptionOn(d, ExceptionType::addedDay, "08:00", "12:00")),
              "Added: " + eight + " - " + noon);
    EXPECT_EQ(formatExceptionDisplay(exceptionOn(d, ExceptionType::modifiedHours, "08:00", "12:00")), eight + " - " + noon);
    const auto dayOff = exceptionOn(d, ExceptionType::dayOff);
    EXPECT_EQ(formatExceptionDisplay(dayOff), dayOff.displayString());
    const auto untimed = exceptionOn(d, ExceptionType::addedDay, "08:00");
    EXPECT_EQ(formatExceptionDisplay(untimed), untimed.displayString()) << "a missing time: the exception's own text";
}

TEST(ScheduleOrganizations, EachIsListedOnceWhereItFirstAppearsWithItsLastName) {
    const auto orgs = ConsolidatedScheduleView::organizationsOf({
        weekly("a", "org-1", "Old name", {1}),
        weekly("b", "org-2", "Lakeside", {2}),
        weekly("c", "org-1", "Reyes Family Dentistry", {3}),
        weekly("d", "org-3", std::nullopt, {4}),
        weekly("e", std::nullopt, "No id", {5}),
    });
    EXPECT_EQ(orgs, (std::vector<std::pair<std::string, std::string>>{{"org-1", "Reyes Family Dentistry"},
                                                                      {"org-2", "Lakeside"}}));
}

class ConsolidatedScheduleViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        vt::startGtk();
        ThemeStyle::instance().apply(Brightness::light, false);
    }
    void TearDown() override {
        window.reset();
        loop.runUntilIdle();
    }
    void show(std::vector<SchedulePatternModel> patterns, std::vector<ScheduleExceptionModel> exceptions,
              CivilDate today = CivilDate(2024, 5, 15)) {
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(900, 1200);
        auto* host = Gtk::make_managed<platform::OverlayHost>();
        ConsolidatedScheduleView::Actions actions;
        actions.onPatternTap = [this](const SchedulePatternModel& p) { tappedPatterns.push_back(p.id); };
        actions.onAddPattern = [this] { ++addPatterns; };
        actions.onAddException = [this](const CivilDate& d) {
            added.push_back(d);
            return pending ? pending->future() : platform::makeReadyFuture();
        };
        actions.onEditException = [this](const ScheduleExceptionModel& e) {
            edited.push_back(e.id);
            return platform::makeReadyFuture();
        };
        actions.onDeleteException = [](const ScheduleExceptionModel&) { return platform::makeReadyFuture(); };
        view = Gtk::make_managed<ConsolidatedScheduleView>(std::move(patterns), std::move(exceptions), actions, today);
        host->add(*view);
        window->add(*host);
        window->show_all();
        vt::settle(loop);
    }
    Gtk::Widget* find(const std::string& name) {
        auto all = vt::findAll(window.get(), name);
        return all.empty() ? nullptr : all.front();
    }
    int daysWorkedFor(const std::string& org) {
        int n = 0;
        for (const auto& e : view->monthEntries())
            if (e.organizationId == org && !e.isOff) ++n;
        return n;
    }

    platform::TestEventLoop loop;
    std::unique_ptr<Gtk::Window> window;
    ConsolidatedScheduleView* view = nullptr;
    std::vector<std::string> tappedPatterns, edited;
    std::vector<CivilDate> added;
    int addPatterns = 0;
    std::optional<platform::Promise<void>> pending;
};

TEST_F(ConsolidatedScheduleViewTest, OneOrganizationHasNoFilterRowAndItsLegend) {
    show({weekly("fridays", "org-1", "Reyes Family Dentistry", {5})}, {});
    EXPECT_FALSE(find("schedule-organization-filter")) << "hidden for one organization";
    const auto legend = labelsUnder(find("schedule-legend"));
    EXPECT_EQ(legend, std::vector<std::string>{"Reyes Family Dentistry"});
    EXPECT_EQ(daysWorkedFor("org-1"), 5) << "the five Fridays of May 2024";
    EXPECT_EQ(view->calendar().title(), "May 2024");
    view->calendar().showNextMonth();
    EXPECT_EQ(daysWorkedFor("org-1"), 4) << "June's four";
    auto* item = dynamic_cast<Gtk::Button*>(find("schedule-pattern-item"));
    ASSERT_NE(item, nullptr);
    item->clicked();
    EXPECT_EQ(tappedPatterns, std::vector<std::string>{"fridays"});
}

TEST_F(ConsolidatedScheduleViewTest, AFilterHidesOtherOrganizationsPatternsButNoException) {
    show({weekly("mondays", "org-1", "Reyes Family Dentistry", {1}), weekly("fridays", "org-2", "Lakeside", {5})},
         {exceptionOn(CivilDate(2024, 5, 11), ExceptionType::addedDay, "08:00", "12:00")});
    ASSERT_NE(find("schedule-organization-filter"), nullptr);
    const auto chips = labelsUnder(find("schedule-organization-filter"));
    EXPECT_TRUE(has(chips, "All") && has(chips, "Reyes Family Dentistry") && has(chips, "Lakeside"));
    EXPECT_EQ(vt::findAll(window.get(), "schedule-pattern-item").size(), 2u);

    view->setFilter(std::string("org-2"));
    vt::settle(loop);
    EXPECT_EQ(vt::findAll(window.get(), "schedule-pattern-item").size(), 1u);
    EXPECT_EQ(daysWorkedFor("org-1"), 0);
    EXPECT_EQ(daysWorkedFor("org-2"), 5);
    bool addedDay = false;
    for (const auto& e : view->monthEntries()) addedDay = addedDay || (e.date == CivilDate(2024, 5, 11) && e.isException);
    EXPECT_TRUE(addedDay) << "exceptions count whatever the filter";
    EXPECT_EQ(labelsUnder(find("schedule-legend")).size(), 2u) << "the legend keeps every organization";

    // The host's fresh lists keep the month and the filter.
    view->calendar().showNextMonth();
    view->setLists({weekly("fridays", "org-2", "Lakeside", {5})}, {});
    EXPECT_EQ(view->filter(), std::optional<std::string>("org-2"));
    EXPECT_EQ(view->calendar().title(), "June 2024");
    EXPECT_EQ(daysWorkedFor("org-2"), 4);
}

TEST_F(ConsolidatedScheduleViewTest, WithoutPatternsBothAddsAskForANewPattern) {
    show({}, {}, CivilDate(2025, 12, 3));
    EXPECT_TRUE(has(labelsUnder(find("schedule-patterns-list")), "No schedule patterns configured"));
    dynamic_cast<Gtk::Button*>(find("schedule_patterns_empty_add"))->clicked();
    dynamic_cast<Gtk::Button*>(find("schedule_add_pattern"))->clicked();
    EXPECT_EQ(addPatterns, 2);
    view->calendar().showNextMonth();
    EXPECT_EQ(view->calendar().title(), "January 2026");
    vt::paintFrames(*window, loop, 2);
    vt::screenshotIfAsked(*window, "consolidated-schedule-empty");
}

TEST_F(ConsolidatedScheduleViewTest, ADaysDetailsRunOneActionAtATimeAndCloseWhenItIsDone) {
    auto unnamed = weekly("tuesdays", std::nullopt, std::nullopt, {2});
    show({unnamed, weekly("wednesdays", "org-1", "Reyes Family Dentistry", {3})},
         {exceptionOn(CivilDate(2024, 5, 8), ExceptionType::modifiedHours, "10:00", "14:00")});
    const CivilDate wednesday(2024, 5, 8);
    view->calendar().cell(view->calendar().firstCell() + 6).clicked();  // the 7th
    vt::settle(loop);
    ASSERT_NE(find("schedule-day-details"), nullptr);
    EXPECT_TRUE(has(labelsUnder(find("schedule-day-details")), "Unknown")) << "no organization name";
    EXPECT_TRUE(has(labelsUnder(find("schedule-day-details")), "No exceptions for this day"));
    dynamic_cast<Gtk::Button*>(find("schedule_day_close"))->clicked();
    vt::settle(loop);
    EXPECT_EQ(find("schedule-day-details"), nullptr);

    view->openDay(wednesday, [&] {
        std::vector<ComputedScheduleEntry> day;
        for (const auto& e : view->monthEntries())
            if (e.date == wednesday) day.push_back(e);
        return day;
    }()).ignore();
    vt::settle(loop);
    const auto rows = labelsUnder(find("schedule-day-details"));
    EXPECT_TRUE(has(rows, "modifiedHours")) << "the type's own name on the entry's chip";
    EXPECT_TRUE(has(rows, std::string(ExceptionType(ExceptionType::modifiedHours).label())));
    vt::paintFrames(*window, loop, 2);
    vt::screenshotIfAsked(*window, "consolidated-schedule-day");

    // The host's add takes a while: nothing else starts meanwhile.
    pending.emplace();
    dynamic_cast<Gtk::Button*>(find("schedule_day_add_exception"))->clicked();
    vt::settle(loop);
    EXPECT_EQ(added, std::vector<CivilDate>{wednesday});
    EXPECT_FALSE(find("schedule_day_close")->get_sensitive());
    EXPECT_FALSE(find("schedule_exception_edit")->get_sensitive());
    pending->setError(std::make_exception_ptr(std::runtime_error("refused")));
    vt::settle(loop);
    ASSERT_NE(find("schedule-day-details"), nullptr) << "a failed action leaves the details open";
    EXPECT_TRUE(find("schedule_day_close")->get_sensitive());
    pending.reset();
    dynamic_cast<Gtk::Button*>(find("schedule_exception_edit"))->clicked();
    vt::settle(loop);
    EXPECT_EQ(edited, std::vector<std::string>{"e-2024-05-08"});
    EXPECT_EQ(find("schedule-day-details"), nullptr) << "a done action closes them";
}

}  // namespace
}  // namespace consolidated_schedule_view_test
