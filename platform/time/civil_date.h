#pragma once
// A calendar date without time or zone, for every "yyyy-MM-dd" value.
// Arithmetic runs on day numbers, never on 24-hour durations.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class DateTime;

class CivilDate {
public:
    // 1970-01-01.
    constexpr CivilDate() = default;
    // Throws std::invalid_argument for a date that does not exist.
    CivilDate(int year, int month, int day);

    static CivilDate fromDayNumber(std::int64_t days);
    // "yyyy-MM-dd" exactly; nothing for anything else or an impossible date.
    static std::optional<CivilDate> parse(std::string_view text);
    static bool isValid(int year, int month, int day);
    static int daysInMonth(int year, int month);
    // The local calendar date of an instant.
    static CivilDate fromDateTime(const DateTime& moment);

    int year() const { return year_; }
    int month() const { return month_; }
    int day() const { return day_; }
    // Days since 1970-01-01 (negative before).
    std::int64_t dayNumber() const;
    // ISO weekday: 1 is Monday, 7 is Sunday.
    int weekday() const;

    CivilDate addDays(std::int64_t days) const;
    // Calendar days from this date to `other` (positive when `other` is later).
    std::int64_t daysUntil(const CivilDate& other) const { return other.dayNumber() - dayNumber(); }

    std::string toString() const;  // "yyyy-MM-dd"

    friend bool operator==(const CivilDate&, const CivilDate&) = default;
    friend auto operator<=>(const CivilDate& a, const CivilDate& b) { return a.dayNumber() <=> b.dayNumber(); }

private:
    int year_ = 1970;
    int month_ = 1;
    int day_ = 1;
};

}  // namespace platform
