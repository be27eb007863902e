#pragma once
// The recurring work patterns of one membership, the dated exceptions to
// them and one line of the day-by-day schedule computed from both.
// Dates are calendar dates as written: never shifted through a time zone.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/time/civil_date.h"
#include "platform/time/date_time.h"
#include "platform/time/time_of_day.h"

namespace quorvane {

class PatternType {
public:
    enum class Value : std::uint8_t { weekly, monthlyWeeks, custom };
    using enum Value;

    constexpr PatternType(Value value) noexcept : value_(value) {}
    constexpr operator Value() const noexcept { return value_; }
    std::string_view value() const noexcept;
    std::string_view label() const noexcept;
    std::string toString() const;  // "PatternType.weekly"
    // Exactly a wire text, else `weekly`.
    static PatternType fromValue(std::optional<std::string_view> text);

private:
    Value value_;
};

class ExceptionType {
public:
    enum class Value : std::uint8_t { dayOff, modifiedHours, locationChange, addedDay };
    using enum Value;

    constexpr ExceptionType(Value value) noexcept : value_(value) {}
    constexpr operator Value() const noexcept { return value_; }
    std::string_view value() const noexcept;
    std::string_view label() const noexcept;
    std::string toString() const;  // "ExceptionType.dayOff"
    // Exactly a wire text, else `dayOff`.
    static ExceptionType fromValue(std::optional<std::string_view> text);

private:
    Value value_;
};

// "HH:mm" in 12-hour form: "9:05 AM", "12:00 AM" for midnight.
std::string twelveHourTime(platform::TimeOfDay time);

struct SchedulePatternDayModel {
    std::optional<std::string> id;
    int dayOfWeek = 1;  // 1 = Monday .. 7 = Sunday
    std::string startTime;
    std::string endTime;
    std::optional<std::string> breakStart;
    std::optional<std::string> breakEnd;
    std::optional<std::string> notes;

    static SchedulePatternDayModel fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    // Each given value replaces its field; the id is always kept.
    SchedulePatternDayModel copyWith(std::optional<int> dayOfWeek = std::nullopt,
                                     std::optional<std::string> startTime = std::nullopt,
                                     std::optional<std::string> endTime = std::nullopt,
                                     std::optional<std::string> breakStart = std::nullopt,
                                     std::optional<std::string> breakEnd = std::nullopt,
                                     std::optional<std::string> notes = std::nullopt) const;

    // Hour and minute before and after the first ":", each 0 when it does not
    // read as a number; no range check.
    static std::optional<platform::TimeOfDay> parseTime(std::string_view text);
    std::optional<platform::TimeOfDay> startTimeOfDay() const { return parseTime(startTime); }
    std::optional<platform::TimeOfDay> endTimeOfDay() const { return parseTime(endTime); }
    // "9:00 AM - 5:00 PM", empty when a time does not read.
    std::string hoursDisplayString() const;
    // "Mon" .. "Sun".
    std::string shortDayName() const;

    bool operator==(const SchedulePatternDayModel&) const = default;
};

struct SchedulePatternModel {
    std::string id;
    std::string membershipId;
    std::optional<std::string> locationId;
    std::optional<std::string> patternName;
    PatternType patternType = PatternType::weekly;
    std::optional<std::vector<int>> weekOfMonth;
    bool useLastFullWeek = false;
    std::optional<platform::CivilDate> effectiveFrom;
    std::optional<platform::CivilDate> effectiveUntil;
    bool isActive = true;
    std::int64_t priority = 0;
    std::optional<std::string> notes;
    std::vector<SchedulePatternDayModel> days;
    // Filled by the server for display, never written back.
    std::optional<std::string> locationName;
    std::optional<std::string> locationType;
    std::optional<std::string> organizationId;
    std::optional<std::string> organizationName;

    static SchedulePatternModel fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    std::string displayName() const;
    // "Mon, Tue, Wed, 9:00 AM - 5:00 PM"; the hours only when every day shares them.
    std::string scheduleSummary() const;
    const SchedulePatternDayModel* getDaySchedule(int dayOfWeek) const;
    // Whether the pattern is in force on a day.
    bool appliesTo(const platform::CivilDate& day) const;

    bool operator==(const SchedulePatternModel&) const = default;
};

struct ScheduleExceptionModel {
    std::string id;
    std::optional<std::string> patternId;  // none: the whole membership
    std::string membershipId;
    platform::CivilDate exceptionDate;
    ExceptionType exceptionType = ExceptionType::dayOff;
    std::optional<std::string> alternateLocationId;
    std::optional<std::string> startTime;
    std::optional<std::string> endTime;
    std::optional<std::string> reason;
    std::optional<std::string> alternateLocationName;
    std::optional<platform::DateTime> createdAt;

    // "exception_date" must be ISO-8601; its date is taken as written.
    static ScheduleExceptionModel fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    std::string displayString() const;

    bool operator==(const ScheduleExceptionModel&) const = default;
};

struct ComputedScheduleEntry {
    platform::CivilDate date;
    std::string membershipId;
    std::optional<std::string> patternId;
    std::optional<std::string> locationId;
    std::optional<std::string> locationName;
    std::optional<std::string> organizationId;
    std::optional<std::string> organizationName;
    std::optional<std::string> startTime;
    std::optional<std::string> endTime;
    std::optional<std::string> breakStart;
    std::optional<std::string> breakEnd;
    bool isException = false;
    std::optional<ExceptionType> exceptionType;
    std::optional<std::string> exceptionReason;
    bool isOff = false;

    // "Off", "start - end", or empty.
    std::string hoursDisplay() const;
};

}  // namespace quorvane
