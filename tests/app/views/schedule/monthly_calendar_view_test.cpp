// The month grid in a real window under the app's theme: where a month's
// days fall, the cell heights at a narrow and a wide window, moving between
// months across a year, what a day with two organizations and a day wholly
// off say, a click on a day without entries, the arrow keys, and the fixed
// colours of ids.
#include <gtest/gtest.h>

#include <gtkmm/button.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <optional>

#include "app/config/theme/theme_style.h"
#include "app/views/schedule/widgets/monthly_calendar_view.h"
#include "tests/app/views/view_test_support.h"
#include "tests/app/widgets/gtk_test_support.h"
#include "tests/platform/ui/input_events.h"

namespace monthly_calendar_view_test {
namespace {

using namespace quorvane;
namespace vt = quorvane::viewtest;
using platform::CivilDate;

ComputedScheduleEntry working(CivilDate d, std::optional<std::string> org, std::optional<std::string> orgName,
                              std::optional<std::string> location = std::nullopt,
                              std::optional<std::string> locationName = std::nullopt) {
    ComputedScheduleEntry e;
    e.date = d;
    e.membershipId = "m-" + org.value_or(location.value_or("none"));
    e.organizationId = std::move(org);
    e.organizationName = std::move(orgName);
    e.locationId = std::move(location);
    e.locationName = std::move(locationName);
    e.startTime = "09:00";
    e.endTime = "17:00";
    return e;
}

ComputedScheduleEntry off(CivilDate d, const std::string& org) {
    ComputedScheduleEntry e;
    e.date = d;
    e.membershipId = "m-" + org;
    e.organizationId = org;
    e.organizationName = org;
    e.isOff = true;
    return e;
}

// The visible label texts inside a cell, top to bottom.
std::vector<std::string> textsOf(Gtk::Widget& w) {
    std::vector<std::string> out;
    std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* x) {
        if (!x || !x->get_visible()) return;
        if (auto* l = dynamic_cast<Gtk::Label*>(x)) out.push_back(l->get_text());
        if (auto* c = dynamic_cast<Gtk::Container*>(x))
            for (auto* child : c->get_children()) walk(child);
    };
    walk(&w);
    return out;
}

class MonthlyCalendarViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        vt::startGtk();
        ThemeStyle::instance().apply(Brightness::light, false);
    }
    void TearDown() override {
        window.reset();
        loop.runUntilIdle();
    }
    MonthlyCalendarView& show(int month, int year, int width = 700) {
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, 700);
        view = Gtk::make_managed<MonthlyCalendarView>(
            month, year, CivilDate(2024, 5, 15),
            [this](const CivilDate& d, const std::vector<ComputedScheduleEntry>& e) { tapped.emplace_back(d, e); },
            [this](int m, int y) { changes.emplace_back(m, y); });
        window->add(*view);
        window->show_all();
        vt::settle(loop);
        return *view;
    }
    // The day numbers of the cells from `from` to `to`, "" for an empty cell.
    std::vector<std::string> numbers(int from, int to) {
        std::vector<std::string> out;
        for (int i = from; i <= to; ++i) {
            auto t = textsOf(view->cell(i));
            out.push_back(t.empty() ? "" : t.front());
        }
        return out;
    }

    bool focused(int cell) { return window->get_focus() == &view->cell(cell); }
    void key(guint keyval) {
        quorvane::testing::sendKeyEvent(GTK_WIDGET(window->gobj()), keyval);
        vt::settle(loop, 2);
    }

    platform::TestEventLoop loop;
    std::unique_ptr<Gtk::Window> window;
    MonthlyCalendarView* view = nullptr;
    std::vector<std::pair<CivilDate, std::vector<ComputedScheduleEntry>>> tapped;
    std::vector<std::pair<int, int>> changes;
};

TEST_F(MonthlyCalendarViewTest, TheDaysFallUnderTheirWeekdaysMondayFirst) {
    struct Case {
        int month, year;
        int first, last;  // the cells of the 1st and the last day
    } cases[] = {
        {12, 2024, 6, 36},  // the 1st a Sunday, 31 days: the sixth row
        {2, 2021, 0, 27},   // 28 days from a Monday: exactly four rows
        {4, 2024, 0, 29},
        {9, 2024, 6, 35},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.month) + "/" + std::to_string(c.year));
        show(c.month, c.year);
        EXPECT_EQ(view->firstCell(), c.first);
        for (int i = 0; i < MonthlyCalendarView::kCells; ++i) {
            const bool inMonth = i >= c.first && i <= c.last;
            EXPECT_EQ(view->cell(i).get_sensitive(), inMonth) << "cell " << i;
            if (inMonth) EXPECT_EQ(textsOf(view->cell(i)).front(), std::to_string(i - c.first + 1)) << "cell " << i;
            else EXPECT_TRUE(textsOf(view->cell(i)).empty()) << "cell " << i;
        }
        if (c.month == 2)
            EXPECT_EQ(numbers(28, 41), std::vector<std::string>(14, "")) << "February 2021's last two rows stay empty";
    }
}

TEST_F(MonthlyCalendarViewTest, CellsStayBetween48And80HighAtAnyWidth) {
    for (int width : {300, 1400}) {
        SCOPED_TRACE(width);
        show(5, 2024, width);
        window->resize(width, 700);
        vt::settle(loop);
        const int gridWidth = view->grid().get_allocated_width();
        const int cellHeight = view->cell(10).get_allocated_height();
        EXPECT_EQ(cellHeight, width < 500 ? 48 : 80);
        EXPECT_NEAR(view->cell(10).get_allocated_width(), (gridWidth - 12) / 7, 1);
        EXPECT_EQ(view->grid().get_allocated_height(), 6 * cellHeight + 10);
        vt::paintFrames(*window, loop, 2);
        vt::screenshotIfAsked(*window, "monthly-calendar-" + std::to_string(width));
    }
}

TEST_F(MonthlyCalendarViewTest, TheHeaderMovesAcrossTheYearAndReportsTheNewMonth) {
    show(12, 2025);
    EXPECT_EQ(view->title(), "December 2025");
    EXPECT_EQ(uitest::accessibleOf(view->nextButton()).name, "Next month");
    EXPECT_EQ(uitest::accessibleOf(view->previousButton()).name, "Previous month");
    view->nextButton().clicked();
    EXPECT_EQ(view->title(), "January 2026");
    EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{1, 2026}}));
    view->previousButton().clicked();
    view->previousButton().clicked();
    EXPECT_EQ(view->title(), "November 2025");
    EXPECT_EQ(changes.back(), (std::pair<int, int>{11, 2025}));
    EXPECT_EQ(view->firstCell(), 5) << "1 November 2025 is a Saturday";
}

TEST_F(MonthlyCalendarViewTest, ADaySaysItsFirstOrganizationHowManyMoreOrThatItIsOff) {
    show(5, 2024);
    const int offset = view->firstCell();  // 1 May 2024 is a Wednesday
    ASSERT_EQ(offset, 2);
    view->setEntries({
        working(CivilDate(2024, 5, 6), "org-1", "Reyes Family Dentistry"),
        working(CivilDate(2024, 5, 6), "org-2", "Lakeside Dental Ypsilanti"),
        working(CivilDate(2024, 5, 6), "org-1", "Reyes Family Dentistry"),
        off(CivilDate(2024, 5, 7), "org-1"),
        off(CivilDate(2024, 5, 8), "org-1"),
        working(CivilDate(2024, 5, 8), "org-2", "Lakeside Dental Ypsilanti"),
        working(CivilDate(2024, 5, 9), std::nullopt, std::nullopt, "loc-9", "Ann Arbor office"),
        working(CivilDate(2024, 5, 10), std::nullopt, std::nullopt),
        working(CivilDate(2024, 6, 3), "org-1", "Reyes Family Dentistry"),
    });
    vt::settle(loop);
    auto at = [&](int day) -> Gtk::Button& { return view->cell(offset + day - 1); };
    EXPECT_EQ(textsOf(at(6)), (std::vector<std::string>{"6", "Reyes Family Dentistry", "+1 more"}));
    EXPECT_EQ(uitest::accessibleOf(at(6)).name, "Mon 5/6/2024, Reyes Family Dentistry, +1 more");
    EXPECT_EQ(uitest::accessibleOf(at(6)).role, ATK_ROLE_PUSH_BUTTON);
    EXPECT_EQ(textsOf(at(7)), (std::vector<std::string>{"7", "off"}));
    EXPECT_TRUE(at(7).get_style_context()->has_class("calendar-day-off"));
    EXPECT_EQ(textsOf(at(8)), (std::vector<std::string>{"8", "Lakeside Dental Ypsilanti"})) << "one working: no off";
    EXPECT_FALSE(at(8).get_style_context()->has_class("calendar-day-off"));
    EXPECT_EQ(textsOf(at(9)), (std::vector<std::string>{"9", "Ann Arbor office"}));
    EXPECT_EQ(textsOf(at(10)), std::vector<std::string>{"10"}) << "no name: neither label nor count";
    EXPECT_EQ(uitest::accessibleOf(at(15)).name, "Wed 5/15/2024, today");
    EXPECT_TRUE(at(15).get_style_context()->has_class("calendar-day-today"));
    EXPECT_EQ(textsOf(at(3)), std::vector<std::string>{"3"}) << "June's entry is not May's";
    vt::paintFrames(*window, loop, 2);
    vt::screenshotIfAsked(*window, "monthly-calendar-entries");

    at(6).clicked();
    at(20).clicked();
    ASSERT_EQ(tapped.size(), 2u);
    EXPECT_EQ(tapped[0].first, CivilDate(2024, 5, 6));
    EXPECT_EQ(tapped[0].second.size(), 3u) << "the day's entries in their order";
    EXPECT_EQ(tapped[1].first, CivilDate(2024, 5, 20));
    EXPECT_TRUE(tapped[1].second.empty()) << "a day without entries still reports";
}

TEST_F(MonthlyCalendarViewTest, ArrowsMoveBetweenTheMonthsDaysAndEnterOpensOne) {
    show(5, 2024);
    const int offset = view->firstCell();
    Gtk::Button& first = view->cell(offset);
    first.grab_focus();
    vt::settle(loop);
    key(GDK_KEY_Down);
    EXPECT_TRUE(focused(offset + 7)) << "a week on";
    key(GDK_KEY_Left);
    EXPECT_TRUE(focused(offset + 6));
    key(GDK_KEY_Up);
    key(GDK_KEY_Up);
    EXPECT_TRUE(focused(offset + 6)) << "no day of April above it";
    key(GDK_KEY_Return);
    vt::settle(loop);
    ASSERT_EQ(tapped.size(), 1u);
    EXPECT_EQ(tapped[0].first, CivilDate(2024, 5, 7));
    EXPECT_FALSE(view->cell(0).get_can_focus()) << "an empty cell takes no focus";
}

TEST(MonthlyCalendarColors, AnIdHasTheSameColourOnEveryRun) {
    struct Case {
        const char* id;
        std::uint32_t color;
    } cases[] = {
        {"", 0xD81B60}, {"org-1", 0x00ACC1}, {"org-2", 0xE8710A}, {"loc-9", 0x7B1FA2}, {"a", 0x00897B},
    };
    for (const auto& c : cases) EXPECT_EQ(MonthlyCalendarView::colorForId(c.id), c.color) << c.id;
    EXPECT_EQ(MonthlyCalendarView::cellHeightFor(300), 48);
    EXPECT_EQ(MonthlyCalendarView::cellHeightFor(12 + 7 * 60), 60);
    EXPECT_EQ(MonthlyCalendarView::cellHeightFor(1400), 80);
}

}  // namespace
}  // namespace monthly_calendar_view_test
