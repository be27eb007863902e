#include "app/models/schedule/schedule_pattern.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <stdexcept>

#include "app/models/schedule/schedule_json.h"

namespace quorvane {

namespace {

using Json = nlohmann::ordered_json;
namespace sj = schedule_json;

constexpr std::array<const char*, 3> kPatternValues{"weekly", "monthly_weeks", "custom"};
constexpr std::array<const char*, 3> kPatternLabels{"Weekly", "Monthly (Specific Weeks)", "Custom"};
constexpr std::array<const char*, 3> kPatternNames{"weekly", "monthlyWeeks", "custom"};
constexpr std::array<const char*, 4> kExceptionValues{"day_off", "modified_hours", "location_change", "added_day"};
constexpr std::array<const char*, 4> kExceptionLabels{"Day Off", "Modified Hours", "Location Change", "Added Day"};
constexpr std::array<const char*, 4> kExceptionNames{"dayOff", "modifiedHours", "locationChange", "addedDay"};
constexpr std::array<const char*, 7> kShortDays{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

template <std::size_t N>
std::size_t indexOf(const std::array<const char*, N>& values, std::optional<std::string_view> text) {
    if (text)
        for (std::size_t i = 0; i < N; ++i)
            if (*text == values[i]) return i;
    return 0;
}

int leadingInt(std::string_view part) {
    int value = 0;
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    return ec == std::errc() && end == part.data() + part.size() ? value : 0;
}

std::optional<platform::CivilDate> bound(const Json& json, const char* key) {
    auto it = json.find(key);
    if (it == json.end() || !it->is_string()) return std::nullopt;
    return sj::writtenDate(it->get<std::string>());
}

Json dateOrNull(const std::optional<platform::CivilDate>& d) { return d ? Json(d->toString()) : Json(nullptr); }

bool contains(const std::vector<int>& list, int value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

std::string_view PatternType::value() const noexcept { return kPatternValues[static_cast<std::size_t>(value_)]; }
std::string_view PatternType::label() const noexcept { return kPatternLabels[static_cast<std::size_t>(value_)]; }
std::string PatternType::toString() const {
    return std::string("PatternType.") + kPatternNames[static_cast<std::size_t>(value_)];
}
PatternType PatternType::fromValue(std::optional<std::string_view> text) {
    return PatternType(static_cast<Value>(indexOf(kPatternValues, text)));
}

std::string_view ExceptionType::value() const noexcept { return kExceptionValues[static_cast<std::size_t>(value_)]; }
std::string_view ExceptionType::label() const noexcept { return kExceptionLabels[static_cast<std::size_t>(value_)]; }
std::string ExceptionType::toString() const {
    return std::string("ExceptionType.") + kExceptionNames[static_cast<std::size_t>(value_)];
}
ExceptionType ExceptionType::fromValue(std::optional<std::string_view> text) {
    return ExceptionType(static_cast<Value>(indexOf(kExceptionValues, text)));
}

std::string twelveHourTime(platform::TimeOfDay time) {
    const int hour12 = time.hour % 12 == 0 ? 12 : time.hour % 12;
    std::string minute = std::to_string(time.minute);
    if (minute.size() < 2) minute.insert(0, "0");
    return std::to_string(hour12) + ":" + minute + (time.hour < 12 ? " AM" : " PM");
}

SchedulePatternDayModel SchedulePatternDayModel::fromJson(const Json& json) {
    if (!json.is_object()) throw std::invalid_argument("pattern day is not an object");
    SchedulePatternDayModel d;
    d.id = sj::text(json, "id");
    const Json* day = sj::find(json, "day_of_week", "dayOfWeek");
    if (day == nullptr || !day->is_number_integer()) throw std::invalid_argument("day_of_week");
    d.dayOfWeek = day->get<int>();
    d.startTime = sj::requiredText(json, "start_time", "startTime");
    d.endTime = sj::requiredText(json, "end_time", "endTime");
    d.breakStart = sj::text(json, "break_start", "breakStart");
    d.breakEnd = sj::text(json, "break_end", "breakEnd");
    d.notes = sj::text(json, "notes");
    return d;
}

Json SchedulePatternDayModel::toJson() const {
    Json j = Json::object();
    if (id) j["id"] = *id;
    j["day_of_week"] = dayOfWeek;
    j["start_time"] = startTime;
    j["end_time"] = endTime;
    if (breakStart) j["break_start"] = *breakStart;
    if (breakEnd) j["break_end"] = *breakEnd;
    if (notes) j["notes"] = *notes;
    return j;
}

SchedulePatternDayModel SchedulePatternDayModel::copyWith(std::optional<int> newDay, std::optional<std::string> start,
                                                          std::optional<std::string> end,
                                                          std::optional<std::string> newBreakStart,
                                                          std::optional<std::string> newBreakEnd,
                                                          std::optional<std::string> newNotes) const {
    SchedulePatternDayModel c = *this;
    if (newDay) c.dayOfWeek = *newDay;
    if (start) c.startTime = std::move(*start);
    if (end) c.endTime = std::move(*end);
    if (newBreakStart) c.breakStart = std::move(newBreakStart);
    if (newBreakEnd) c.breakEnd = std::move(newBreakEnd);
    if (newNotes) c.notes = std::move(newNotes);
    return c;
}

std::optional<platform::TimeOfDay> SchedulePatternDayModel::parseTime(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::string_view rest = text.substr(colon + 1);
    rest = rest.substr(0, rest.find(':'));
    return platform::TimeOfDay{leadingInt(text.substr(0, colon)), leadingInt(rest)};
}

std::string SchedulePatternDayModel::hoursDisplayString() const {
    auto start = startTimeOfDay();
    auto end = endTimeOfDay();
    if (!start || !end) return {};
    return twelveHourTime(*start) + " - " + twelveHourTime(*end);
}

std::string SchedulePatternDayModel::shortDayName() const {
    const int index = ((dayOfWeek - 1) % 7 + 7) % 7;
    return kShortDays[static_cast<std::size_t>(index)];
}

SchedulePatternModel SchedulePatternModel::fromJson(const Json& json) {
    if (!json.is_object()) throw std::invalid_argument("pattern is not an object");
    SchedulePatternModel p;
    p.id = sj::requiredText(json, "id");
    p.membershipId = sj::requiredText(json, "membership_id", "membershipId");
    p.locationId = sj::text(json, "location_id", "locationId");
    p.patternName = sj::text(json, "pattern_name", "patternName");
    p.patternType = PatternType::fromValue(sj::text(json, "pattern_type", "patternType"));
    if (const Json* weeks = sj::find(json, "week_of_month", "weekOfMonth")) {
        if (!weeks->is_array()) throw std::invalid_argument("week_of_month is not a list");
        std::vector<int> list;
        for (const Json& w : *weeks) {
            if (!w.is_number_integer()) throw std::invalid_argument("week_of_month holds a value that is no integer");
            list.push_back(w.get<int>());
        }
        p.weekOfMonth = std::move(list);
    }
    p.useLastFullWeek = sj::flag(json, false, "use_last_full_week", "useLastFullWeek");
    p.effectiveFrom = bound(json, "effective_from");
    p.effectiveUntil = bound(json, "effective_until");
    p.isActive = sj::flag(json, true, "is_active", "isActive");
    if (const Json* priority = sj::find(json, "priority")) {
        if (!priority->is_number_integer()) throw std::invalid_argument("priority is not an integer");
        p.priority = priority->get<std::int64_t>();
    }
    p.notes = sj::text(json, "notes");
    if (const Json* days = sj::find(json, "days")) {
        if (!days->is_array()) throw std::invalid_argument("days is not a list");
        for (const Json& d : *days) p.days.push_back(SchedulePatternDayModel::fromJson(d));
    }
    p.locationName = sj::text(json, "location_name", "locationName");
    p.locationType = sj::text(json, "location_type", "locationType");
    p.organizationId = sj::text(json, "organization_id", "organizationId");
    p.organizationName = sj::text(json, "organization_name", "organizationName");
    return p;
}

Json SchedulePatternModel::toJson() const {
    Json days = Json::array();
    for (const auto& d : this->days) days.push_back(d.toJson());
    return Json{{"id", id},
                {"membership_id", membershipId},
                {"location_id", sj::orNull(locationId)},
                {"pattern_name", sj::orNull(patternName)},
                {"pattern_type", std::string(patternType.value())},
                {"week_of_month", weekOfMonth ? Json(*weekOfMonth) : Json(nullptr)},
                {"use_last_full_week", useLastFullWeek},
                {"effective_from", dateOrNull(effectiveFrom)},
                {"effective_until", dateOrNull(effectiveUntil)},
                {"is_active", isActive},
                {"priority", priority},
                {"notes", sj::orNull(notes)},
                {"days", std::move(days)}};
}

std::string SchedulePatternModel::displayName() const {
    if (patternName && !patternName->empty()) return *patternName;
    if (locationName) return *locationName;
    return std::string(patternType.label());
}

std::string SchedulePatternModel::scheduleSummary() const {
    if (days.empty()) return "No days set";
    std::vector<const SchedulePatternDayModel*> sorted;
    for (const auto& d : days) sorted.push_back(&d);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto* a, const auto* b) { return a->dayOfWeek < b->dayOfWeek; });
    std::string out;
    bool sameHours = true;
    for (const auto* d : sorted) {
        if (!out.empty()) out += ", ";
        out += d->shortDayName();
        sameHours = sameHours && d->startTime == sorted.front()->startTime && d->endTime == sorted.front()->endTime;
    }
    if (sameHours) out += ", " + sorted.front()->hoursDisplayString();
    return out;
}

const SchedulePatternDayModel* SchedulePatternModel::getDaySchedule(int dayOfWeek) const {
    for (const auto& d : days)
        if (d.dayOfWeek == dayOfWeek) return &d;
    return nullptr;
}

bool SchedulePatternModel::appliesTo(const platform::CivilDate& day) const {
    if (!isActive) return false;
    if (effectiveFrom && day < *effectiveFrom) return false;
    if (effectiveUntil && day > *effectiveUntil) return false;
    if (patternType != PatternType::monthlyWeeks || !weekOfMonth) return true;
    const int length = platform::CivilDate::daysInMonth(day.year(), day.month());
    if (contains(*weekOfMonth, (day.day() - 1) / 7 + 1)) return true;
    if ((contains(*weekOfMonth, 5) || contains(*weekOfMonth, -1)) && day.day() > length - 7) return true;
    if (!useLastFullWeek) return false;
    int lastFriday = length;
    while (platform::CivilDate(day.year(), day.month(), lastFriday).weekday() != 5) --lastFriday;
    return lastFriday - 4 <= day.day() && day.day() <= lastFriday;
}

ScheduleExceptionModel ScheduleExceptionModel::fromJson(const Json& json) {
    if (!json.is_object()) throw std::invalid_argument("exception is not an object");
    ScheduleExceptionModel e;
    e.id = sj::requiredText(json, "id");
    e.patternId = sj::text(json, "pattern_id", "patternId");
    e.membershipId = sj::requiredText(json, "membership_id", "membershipId");
    auto date = sj::writtenDate(sj::requiredText(json, "exception_date", "exceptionDate"));
    if (!date) throw std::invalid_argument("exception_date is not a date");
    e.exceptionDate = *date;
    e.exceptionType = ExceptionType::fromValue(sj::text(json, "exception_type", "exceptionType"));
    e.alternateLocationId = sj::text(json, "alternate_location_id", "alternateLocationId");
    e.startTime = sj::text(json, "start_time", "startTime");
    e.endTime = sj::text(json, "end_time", "endTime");
    e.reason = sj::text(json, "reason");
    e.alternateLocationName = sj::text(json, "alternate_location_name", "alternateLocationName");
    e.createdAt = sj::instant(json, "created_at");
    return e;
}

Json ScheduleExceptionModel::toJson() const {
    return Json{{"id", id},
                {"pattern_id", sj::orNull(patternId)},
                {"membership_id", membershipId},
                {"exception_date", exceptionDate.toString()},
                {"exception_type", std::string(exceptionType.value())},
                {"alternate_location_id", sj::orNull(alternateLocationId)},
                {"start_time", sj::orNull(startTime)},
                {"end_time", sj::orNull(endTime)},
                {"reason", sj::orNull(reason)}};
}

std::string ScheduleExceptionModel::displayString() const {
    const bool times = startTime && endTime;
    switch (exceptionType) {
        case ExceptionType::dayOff: return reason ? *reason : "Day Off";
        case ExceptionType::modifiedHours: return times ? *startTime + " - " + *endTime : "Modified Hours";
        case ExceptionType::locationChange: return alternateLocationName ? *alternateLocationName : "Location Change";
        case ExceptionType::addedDay: return times ? "Added: " + *startTime + " - " + *endTime : "Added Day";
    }
    return {};
}

std::string ComputedScheduleEntry::hoursDisplay() const {
    if (isOff) return "Off";
    if (startTime && endTime) return *startTime + " - " + *endTime;
    return {};
}

}  // namespace quorvane
