#pragma once
// One month of computed schedule entries as a Monday-first grid of 42 day
// buttons under a header that moves between months. Each day names the first
// organization (or location) the member works for and how many more, marks a
// day that is wholly off and marks today; a click hands the host the date and
// its entries. It computes nothing: the host passes the entries and
// recomputes them when told the month changed.
#include <gtkmm/box.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/models/schedule/schedule_pattern.h"
#include "platform/time/civil_date.h"

namespace Gtk {
class Button;
class CssProvider;
class Grid;
class Label;
}  // namespace Gtk

namespace quorvane {

class MonthlyCalendarView : public Gtk::Box {
public:
    using DayTap = std::function<void(const platform::CivilDate&, const std::vector<ComputedScheduleEntry>&)>;
    using MonthChanged = std::function<void(int month, int year)>;

    static constexpr int kCells = 42;
    static constexpr int kGap = 2;

    // `today` marks its cell; the month shown starts at `month` of `year`
    // and moves only through the header.
    MonthlyCalendarView(int month, int year, platform::CivilDate today, DayTap onDayTap = {},
                        MonthChanged onMonthChanged = {});

    // Redraws with these entries; those of other months are not shown.
    void setEntries(std::vector<ComputedScheduleEntry> entries);

    // The one colour of an organization or location id in every schedule
    // view, 0xRRGGBB: the same id gives the same colour on every run.
    static std::uint32_t colorForId(std::string_view id);
    // The height of a cell for a grid `width` wide: its width, within 48 to 80.
    static int cellHeightFor(int width);

    int month() const { return month_; }
    int year() const { return year_; }
    // "January 2026".
    std::string title() const;
    // Cell 0 to 41, left to right and top to bottom.
    Gtk::Button& cell(int index) const { return *cells_.at(static_cast<std::size_t>(index)); }
    // The cell of the month's first day.
    int firstCell() const;
    Gtk::Button& previousButton() const { return *previous_; }
    Gtk::Button& nextButton() const { return *next_; }
    Gtk::Grid& grid() const { return *grid_; }
    void showNextMonth();
    void showPreviousMonth();

private:
    void redraw();
    void fillCell(int index, const platform::CivilDate& date, const std::vector<ComputedScheduleEntry>& entries);
    bool onCellKey(GdkEventKey* event, int index);

    int month_;
    int year_;
    platform::CivilDate today_;
    DayTap onDayTap_;
    MonthChanged onMonthChanged_;
    std::vector<ComputedScheduleEntry> entries_;
    Gtk::Label* title_ = nullptr;
    Gtk::Button* previous_ = nullptr;
    Gtk::Button* next_ = nullptr;
    Gtk::Grid* grid_ = nullptr;
    std::vector<Gtk::Button*> cells_;
    // The date each cell shows, empty cells none.
    std::vector<std::optional<platform::CivilDate>> dates_;
    // Each cell's fill of the day it shows.
    std::vector<Glib::RefPtr<Gtk::CssProvider>> fills_;
};

}  // namespace quorvane
