#pragma once
// Pickers of a day, a range of days and a time of day, drawn inside the
// window as dialogs (on the nearest OverlayHost). Each returns a future of
// the answer: the value confirmed, or none when cancelled or dismissed.
#include <optional>
#include <string>

#include "platform/async/future.h"
#include "platform/time/civil_date.h"
#include "platform/time/time_of_day.h"

namespace Gtk {
class Widget;
}

namespace platform {

// The selectable days, both ends included. Callers compute the ends from
// their own data, so an earliest day after the latest can happen (an end-date
// picker whose earliest day is a start date that lies after its latest day);
// it is resolved once, here: the latest day is raised to the earliest, and
// that one day is the only one that can be picked.
struct DateBounds {
    CivilDate first;
    CivilDate last;

    static DateBounds of(CivilDate first, CivilDate last);
    bool contains(CivilDate day) const { return first <= day && day <= last; }
    // The nearest selectable day.
    CivilDate clamp(CivilDate day) const;

    friend bool operator==(const DateBounds&, const DateBounds&) = default;
};

struct DatePickerOptions {
    // Brought inside the range when it lies outside.
    CivilDate initialDate;
    CivilDate firstDate;
    CivilDate lastDate;
    // The picker's heading and its accessible name.
    std::string helpText = "Select date";
    std::string confirmLabel = "OK";
    std::string cancelLabel = "Cancel";
    // Month, weekday and date names; empty means the default locale.
    std::string locale;
};

// A day inside the range, or none. Days outside it are shown but cannot be
// chosen: they take no clicks and the keyboard cursor never lands on them.
// Keys: arrows move by a day or a week, Page Up and Page Down by a month
// (with Shift by a year), Home and End to the month's ends; Enter or Space
// chooses the day under the cursor.
Future<std::optional<CivilDate>> showDatePicker(Gtk::Widget& context, DatePickerOptions options);

struct DateRange {
    CivilDate start;
    CivilDate end;  // on or after start
    friend bool operator==(const DateRange&, const DateRange&) = default;
};

struct DateRangePickerOptions {
    // Each end brought inside the range; none starts with nothing chosen,
    // on the month of the earliest day.
    std::optional<DateRange> initialRange;
    CivilDate firstDate;
    CivilDate lastDate;
    std::string helpText = "Select range";
    std::string confirmLabel = "Save";
    std::string cancelLabel = "Cancel";
    std::string locale;
};

// The first press on a day starts a range, the next one on the same day or a
// later one ends it (an earlier one starts it again). A range inside the
// bounds, or none.
Future<std::optional<DateRange>> showDateRangePicker(Gtk::Widget& context, DateRangePickerOptions options);

struct TimePickerOptions {
    TimeOfDay initialTime;
    std::string helpText = "Select time";
    std::string confirmLabel = "OK";
    std::string cancelLabel = "Cancel";
    // None follows the desktop's clock format (see uses24HourClock).
    std::optional<bool> use24HourClock;
    std::string locale;
};

// Hours and minutes, or none.
Future<std::optional<TimeOfDay>> showTimePicker(Gtk::Widget& context, TimePickerOptions options);

}  // namespace platform
