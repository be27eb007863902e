#pragma once
// An instant with microsecond precision that remembers whether it was read or
// made as UTC or local time, and the ISO-8601 form it was read in, so that a
// value read from outside is written back in the same form.
#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class CivilDate;

class DateTime {
public:
    using Microseconds = std::chrono::microseconds;
    using WallClockTime = std::chrono::time_point<std::chrono::system_clock, Microseconds>;

    // The Unix epoch in UTC.
    DateTime() = default;

    static DateTime fromMicrosecondsSinceEpoch(std::int64_t us, bool isUtc = false);
    static DateTime fromWallTime(WallClockTime t, bool isUtc = false);
    // From calendar fields; out-of-range fields roll over (month 13 is January
    // of the next year) as the calendar arithmetic of GLib does.
    static DateTime utc(int year, int month = 1, int day = 1, int hour = 0, int minute = 0, int second = 0,
                        int microsecond = 0);
    static DateTime local(int year, int month = 1, int day = 1, int hour = 0, int minute = 0, int second = 0,
                          int microsecond = 0);
    // ISO 8601: "yyyy-MM-dd", optionally followed by "T" (or a blank) and
    // "HH:mm", "HH:mm:ss" or "HH:mm:ss.f…" (1 to 9 fraction digits), and a zone
    // ("Z", "+HH", "+HHmm" or "+HH:mm"). No zone means local time.
    static std::optional<DateTime> parse(std::string_view text);

    std::int64_t microsecondsSinceEpoch() const { return us_; }
    std::int64_t millisecondsSinceEpoch() const;
    WallClockTime toWallTime() const { return WallClockTime(Microseconds(us_)); }
    bool isUtc() const { return utc_; }

    DateTime toUtc() const;
    DateTime toLocal() const;

    // Calendar fields in this value's zone (UTC, or local time).
    int year() const;
    int month() const;
    int day() const;
    int hour() const;
    int minute() const;
    int second() const;
    int microsecond() const;
    // ISO weekday: 1 is Monday, 7 is Sunday.
    int weekday() const;
    // Offset of this value's zone from UTC at this instant, in seconds.
    int utcOffsetSeconds() const;
    CivilDate date() const;

    DateTime add(Microseconds d) const;
    DateTime subtract(Microseconds d) const { return add(-d); }
    // Calendar days: a local value keeps its wall-clock time across a
    // daylight-saving change; a UTC value moves by 24-hour steps.
    DateTime addDays(int days) const;
    // The start of this value's calendar day in local time.
    DateTime localMidnight() const;
    // this − other.
    Microseconds difference(const DateTime& other) const { return Microseconds(us_ - other.us_); }

    // ISO 8601 in the form the value was read in; a value made here is written
    // "yyyy-MM-ddTHH:mm:ss.mmm" (six fraction digits when it has microseconds)
    // followed by "Z" when it is UTC.
    std::string toIso8601() const;

    bool isAtSameMomentAs(const DateTime& o) const { return us_ == o.us_; }
    bool isBefore(const DateTime& o) const { return us_ < o.us_; }
    bool isAfter(const DateTime& o) const { return us_ > o.us_; }

    // Equal when the same instant in the same kind of zone.
    friend bool operator==(const DateTime& a, const DateTime& b) { return a.us_ == b.us_ && a.utc_ == b.utc_; }
    friend std::strong_ordering operator<=>(const DateTime& a, const DateTime& b) { return a.us_ <=> b.us_; }

private:
    enum class Zone : std::uint8_t { Default, Z, Offset, None };
    struct Form {
        Zone zone = Zone::Default;
        bool dateOnly = false;
        std::int8_t fractionDigits = -1;  // -1: chosen when written
        bool hasSeconds = true;
        std::int16_t offsetMinutes = 0;
    };
    struct Fields {
        int year, month, day, hour, minute, second, microsecond, weekday, offsetSeconds;
    };
    Fields fields() const;
    static DateTime fromFields(bool isUtc, int year, int month, int day, int hour, int minute, int second,
                               int microsecond);

    std::int64_t us_ = 0;
    bool utc_ = true;
    Form form_{};
};

}  // namespace platform
