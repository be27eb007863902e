#pragma once
// A wall-clock time of day (hour and minute) and the one rule for showing
// times: 24-hour or 12-hour as the desktop asks, else as the locale does.
// Every display of a time of day goes through formatTimeOfDay.
#include <compare>
#include <optional>
#include <string>

namespace platform {

class DateTime;

struct TimeOfDay {
    int hour = 0;    // 0..23
    int minute = 0;  // 0..59

    static bool isValid(int hour, int minute) { return hour >= 0 && hour < 24 && minute >= 0 && minute < 60; }
    // The hour and minute of an instant in its own zone.
    static TimeOfDay of(const DateTime& moment);

    friend bool operator==(const TimeOfDay&, const TimeOfDay&) = default;
    friend auto operator<=>(const TimeOfDay&, const TimeOfDay&) = default;
};

// The desktop's clock-format setting (org.gnome.desktop.interface
// clock-format): true for "24h", false for "12h"; none when that schema is not
// installed or the value is neither.
std::optional<bool> desktopClockIs24Hour();
// Whether the locale's preferred hour ("j" skeleton) counts to 23 (or 24).
// `locale` empty means the default locale.
bool localeUses24HourClock(const std::string& locale = {});
// The desktop setting when there is one, else the locale's habit.
bool uses24HourClock(const std::string& locale = {});

// The time in the locale's form: 24-hour ("15:07") or 12-hour ("3:07 PM", with
// the locale's own spacing and day-period text) as uses24HourClock says, or as
// `force24Hour` says when given.
std::string formatTimeOfDay(TimeOfDay time, const std::string& locale = {},
                            std::optional<bool> force24Hour = std::nullopt);
// The same for the hour and minute of an instant in its own zone.
std::string formatTimeOfDay(const DateTime& moment, const std::string& locale = {},
                            std::optional<bool> force24Hour = std::nullopt);

}  // namespace platform
