#include "app/models/schedule/work_schedule_model.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cctype>
#include <chrono>
#include <stdexcept>

#include "app/models/schedule/schedule_json.h"
#include "app/models/schedule/schedule_pattern.h"

namespace quorvane {

namespace {

using Json = nlohmann::ordered_json;
namespace sj = schedule_json;

constexpr std::array<const char*, 7> kLegacyDays{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

std::optional<int> decimal(const std::string& text) {
    if (text.empty() || text.size() > 3) return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::optional<platform::TimeOfDay> legacyTime(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    const auto colon = text->find(':');
    if (colon == std::string::npos || text->find(':', colon + 1) != std::string::npos) return std::nullopt;
    auto hour = decimal(text->substr(0, colon));
    auto minute = decimal(text->substr(colon + 1));
    if (!hour || !minute || !platform::TimeOfDay::isValid(*hour, *minute)) return std::nullopt;
    return platform::TimeOfDay{*hour, *minute};
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string hourOfPeriod(int hour) { return std::to_string(hour % 12 == 0 ? 12 : hour % 12); }

std::string nullable(const std::optional<std::string>& v) { return v ? *v : "null"; }

}  // namespace

const char* workScheduleSourceText(WorkScheduleSource source) {
    return source == WorkScheduleSource::googlePlaces ? "google_places" : "manual";
}

DayScheduleModel DayScheduleModel::fromJson(const Json& json) {
    if (!json.is_object()) throw std::invalid_argument("day");
    return DayScheduleModel{sj::flag(json, true, "is_open"), sj::flag(json, false, "is_24_hours"),
                            sj::text(json, "open_time"), sj::text(json, "close_time")};
}

Json DayScheduleModel::toJson() const {
    Json j{{"is_open", isOpen}, {"is_24_hours", is24Hours}};
    if (openTime) j["open_time"] = *openTime;
    if (closeTime) j["close_time"] = *closeTime;
    return j;
}

std::optional<platform::TimeOfDay> DayScheduleModel::openTimeOfDay() const { return legacyTime(openTime); }
std::optional<platform::TimeOfDay> DayScheduleModel::closeTimeOfDay() const { return legacyTime(closeTime); }

std::optional<std::string> DayScheduleModel::openTimeDisplay() const {
    auto t = openTimeOfDay();
    return t ? std::optional(twelveHourTime(*t)) : std::nullopt;
}

std::optional<std::string> DayScheduleModel::closeTimeDisplay() const {
    auto t = closeTimeOfDay();
    return t ? std::optional(twelveHourTime(*t)) : std::nullopt;
}

std::string DayScheduleModel::compactDisplay() const {
    if (is24Hours) return "24 hrs";
    if (!isOpen) return "Closed";
    auto open = openTimeOfDay();
    auto close = closeTimeOfDay();
    if (!open || !close) return {};
    if (open->minute == 0 && close->minute == 0) {
        const char* openPeriod = open->hour < 12 ? "am" : "pm";
        const char* closePeriod = close->hour < 12 ? "am" : "pm";
        if (std::string_view(openPeriod) == closePeriod)
            return hourOfPeriod(open->hour) + "-" + hourOfPeriod(close->hour) + closePeriod;
        return hourOfPeriod(open->hour) + openPeriod + "-" + hourOfPeriod(close->hour) + closePeriod;
    }
    return lower(twelveHourTime(*open)) + "-" + lower(twelveHourTime(*close));
}

std::string DayScheduleModel::toString() const {
    return std::string("DayScheduleModel(isOpen: ") + (isOpen ? "true" : "false") +
           ", is24Hours: " + (is24Hours ? "true" : "false") + ", openTime: " + nullable(openTime) +
           ", closeTime: " + nullable(closeTime) + ")";
}

WorkScheduleModel WorkScheduleModel::fromJson(const Json& json) {
    if (!json.is_object()) throw std::invalid_argument("schedule");
    WorkScheduleModel m;
    m.source = sj::text(json, "source").value_or("manual") == "google_places" ? WorkScheduleSource::googlePlaces
                                                                               : WorkScheduleSource::manual;
    m.isModified = sj::flag(json, false, "is_modified");
    m.isVisible = sj::flag(json, true, "is_visible");
    if (const Json* days = sj::find(json, "days")) {
        if (!days->is_object()) throw std::invalid_argument("days");
        for (auto it = days->begin(); it != days->end(); ++it) {
            auto index = decimal(it.key());
            if (!index || *index > 6) continue;
            if (it->is_null())
                m.days[*index] = std::nullopt;
            else
                m.days[*index] = DayScheduleModel::fromJson(*it);
        }
    }
    m.notes = sj::text(json, "notes");
    m.lastUpdated = sj::instant(json, "last_updated");
    return m;
}

Json WorkScheduleModel::toJson() const {
    Json dayObject = Json::object();
    for (const auto& [index, day] : days) dayObject[std::to_string(index)] = day ? day->toJson() : Json(nullptr);
    Json j{{"source", workScheduleSourceText(source)},
           {"is_modified", isModified},
           {"is_visible", isVisible},
           {"days", std::move(dayObject)}};
    if (notes) j["notes"] = *notes;
    const platform::DateTime updated =
        lastUpdated ? *lastUpdated
                    : platform::DateTime::fromWallTime(std::chrono::time_point_cast<std::chrono::microseconds>(
                          std::chrono::system_clock::now()));
    j["last_updated"] = updated.toIso8601();
    return j;
}

std::vector<int> WorkScheduleModel::workingDayIndices() const {
    std::vector<int> out;
    for (const auto& [index, day] : days)
        if (day && day->isOpen) out.push_back(index);
    return out;
}

bool WorkScheduleModel::hasAnyWorkDays() const { return !workingDayIndices().empty(); }

std::string WorkScheduleModel::compactDisplayString() const {
    const std::vector<int> indices = workingDayIndices();
    if (indices.empty()) return "No schedule set";
    struct Group {
        int first;
        int last;
        int count;
        std::string text;
    };
    std::vector<Group> groups;
    for (int index : indices) {
        std::string text = days.at(index)->compactDisplay();
        if (!groups.empty() && groups.back().text == text && groups.back().last + 1 == index) {
            groups.back().last = index;
            ++groups.back().count;
        } else {
            groups.push_back(Group{index, index, 1, std::move(text)});
        }
    }
    std::string out;
    for (const Group& g : groups) {
        if (!out.empty()) out += ", ";
        const std::string first = kLegacyDays[static_cast<std::size_t>(g.first)];
        const std::string last = kLegacyDays[static_cast<std::size_t>(g.last)];
        out += g.count == 1 ? first : g.count == 2 ? first + ", " + last : first + "-" + last;
        out += " " + g.text;
    }
    return out;
}

}  // namespace quorvane
