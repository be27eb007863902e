#pragma once
// A weekly work schedule kept on a membership: each day of the week
// (0 = Sunday) open, closed, or explicitly empty, where it came from, and
// whether the member changed it since.
#include <nlohmann/json_fwd.hpp>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/time/date_time.h"
#include "platform/time/time_of_day.h"

namespace quorvane {

enum class WorkScheduleSource { googlePlaces, manual };

struct DayScheduleModel {
    bool isOpen = true;
    bool is24Hours = false;
    // "HH:mm".
    std::optional<std::string> openTime;
    std::optional<std::string> closeTime;

    static DayScheduleModel fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    std::optional<platform::TimeOfDay> openTimeOfDay() const;
    std::optional<platform::TimeOfDay> closeTimeOfDay() const;
    std::optional<std::string> openTimeDisplay() const;
    std::optional<std::string> closeTimeDisplay() const;
    // "24 hrs", "Closed", "9-11am", "9am-5pm", "9:30 am-5:00 pm".
    std::string compactDisplay() const;
    std::string toString() const;
    friend bool operator==(const DayScheduleModel&, const DayScheduleModel&) = default;
};

struct WorkScheduleModel {
    WorkScheduleSource source = WorkScheduleSource::manual;
    bool isModified = false;
    bool isVisible = true;
    // By day, 0 = Sunday to 6 = Saturday; an empty value is a day sent as null.
    std::map<int, std::optional<DayScheduleModel>> days;
    std::optional<std::string> notes;
    std::optional<platform::DateTime> lastUpdated;

    // "days" is an object keyed "0" to "6"; any other key is skipped.
    // Throws std::invalid_argument for a value of the wrong type.
    static WorkScheduleModel fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    bool hasAnyWorkDays() const;
    std::vector<int> workingDayIndices() const;
    // "Mon-Fri 9am-5pm, Sat 9am-1pm", or "No schedule set".
    std::string compactDisplayString() const;
    friend bool operator==(const WorkScheduleModel&, const WorkScheduleModel&) = default;
};

// "google_places" and "manual".
const char* workScheduleSourceText(WorkScheduleSource source);

}  // namespace quorvane
