#pragma once
// A weekly work schedule: each day of the week (0 = Sunday) open or not
// set, where it came from, and whether the member changed it since.
#include <nlohmann/json_fwd.hpp>

#include <array>
#include <optional>
#include <string>

#include "platform/time/date_time.h"

namespace quorvane {

enum class WorkScheduleSource { googlePlaces, manual };

struct DayScheduleModel {
    bool isOpen = false;
    bool is24Hours = false;
    // "HH:MM".
    std::optional<std::string> openTime;
    std::optional<std::string> closeTime;

    static DayScheduleModel fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    friend bool operator==(const DayScheduleModel&, const DayScheduleModel&) = default;
};

struct WorkScheduleModel {
    WorkScheduleSource source = WorkScheduleSource::manual;
    bool isModified = false;
    bool isVisible = true;
    // By day, 0 = Sunday to 6 = Saturday; an unset day is closed.
    std::array<std::optional<DayScheduleModel>, 7> days;
    std::optional<std::string> notes;
    std::optional<platform::DateTime> lastUpdated;

    // "days" is an object keyed "0" to "6"; a key outside that is ignored.
    // Throws std::invalid_argument for a value of the wrong type.
    static WorkScheduleModel fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    friend bool operator==(const WorkScheduleModel&, const WorkScheduleModel&) = default;
};

// "google_places" and "manual".
const char* workScheduleSourceText(WorkScheduleSource source);

}  // namespace quorvane
