#pragma once
// One affiliation's schedule at a glance: the month computed from the
// patterns and exceptions the host gives, in the month grid, with a filter
// by organization, a colour legend and the list of patterns. A day opens its
// details, from which exceptions are added, edited and deleted. The view
// loads and writes nothing: every change goes to the host, which gives it
// fresh lists.
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/models/schedule/schedule_pattern.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/time/civil_date.h"
#include "platform/time/time_of_day.h"

namespace Gtk {
class Box;
}

namespace quorvane {

class MonthlyCalendarView;

// "9:30", "09:30:00" or "Time(09:30)"; nothing for an hour past 23, a minute
// past 59 or anything that is not two numbers.
std::optional<platform::TimeOfDay> parseScheduleTime(std::string_view text);
// The two times in the user's form joined by " - ", else `fallback`.
std::string formatHoursRange(const std::optional<std::string>& start, const std::optional<std::string>& end,
                             const std::string& fallback);
// "Added: 8:00 AM - 12:00 PM", the range alone for changed hours, else the
// exception's own description.
std::string formatExceptionDisplay(const ScheduleExceptionModel& exception);

class ConsolidatedScheduleView : public Gtk::ScrolledWindow {
public:
    struct Actions {
        std::function<void(const SchedulePatternModel&)> onPatternTap;
        std::function<void()> onAddPattern;
        // Each completes when the host is done; the day's details wait for it.
        std::function<platform::Future<void>(const platform::CivilDate&)> onAddException;
        std::function<platform::Future<void>(const ScheduleExceptionModel&)> onEditException;
        std::function<platform::Future<void>(const ScheduleExceptionModel&)> onDeleteException;
    };

    // Shows the month of `today` first.
    ConsolidatedScheduleView(std::vector<SchedulePatternModel> patterns, std::vector<ScheduleExceptionModel> exceptions,
                             Actions actions, platform::CivilDate today);
    ~ConsolidatedScheduleView() override;

    // The host's fresh lists; the month and the filter stay.
    void setLists(std::vector<SchedulePatternModel> patterns, std::vector<ScheduleExceptionModel> exceptions);

    // Every organization of the patterns, filter or not: each id once, where
    // its first pattern is, with the name of its last.
    static std::vector<std::pair<std::string, std::string>> organizationsOf(
        const std::vector<SchedulePatternModel>& patterns);

    const std::optional<std::string>& filter() const { return filter_; }
    void setFilter(std::optional<std::string> organizationId);
    // The shown month's entries: the filtered patterns, every exception.
    std::vector<ComputedScheduleEntry> monthEntries() const;
    MonthlyCalendarView& calendar() const { return *calendar_; }
    // The day's details, as a click on the day opens them; done when they close.
    platform::Future<void> openDay(const platform::CivilDate& date, std::vector<ComputedScheduleEntry> entries);

private:
    void redraw();
    std::vector<const SchedulePatternModel*> filteredPatterns() const;

    std::vector<SchedulePatternModel> patterns_;
    std::vector<ScheduleExceptionModel> exceptions_;
    Actions actions_;
    int month_;
    int year_;
    std::optional<std::string> filter_;
    Gtk::Box* filterSection_ = nullptr;
    Gtk::Box* legend_ = nullptr;
    Gtk::Box* patternsList_ = nullptr;
    MonthlyCalendarView* calendar_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
