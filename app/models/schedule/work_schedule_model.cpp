#include "app/models/schedule/work_schedule_model.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace quorvane {

namespace {

using Json = nlohmann::ordered_json;

const Json* scheduleValue(const Json& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

bool scheduleFlag(const Json& object, const char* key, bool fallback) {
    const Json* v = scheduleValue(object, key);
    if (!v) return fallback;
    if (!v->is_boolean()) throw std::invalid_argument(key);
    return v->get<bool>();
}

std::optional<std::string> scheduleText(const Json& object, const char* key) {
    const Json* v = scheduleValue(object, key);
    if (!v) return std::nullopt;
    if (!v->is_string()) throw std::invalid_argument(key);
    return v->get<std::string>();
}

Json textOrNull(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }

}  // namespace

const char* workScheduleSourceText(WorkScheduleSource source) {
    return source == WorkScheduleSource::googlePlaces ? "google_places" : "manual";
}

DayScheduleModel DayScheduleModel::fromJson(const Json& json) {
    if (!json.is_object()) throw std::invalid_argument("day");
    return DayScheduleModel{scheduleFlag(json, "isOpen", false), scheduleFlag(json, "is24Hours", false),
                            scheduleText(json, "openTime"), scheduleText(json, "closeTime")};
}

Json DayScheduleModel::toJson() const {
    return Json{{"isOpen", isOpen}, {"is24Hours", is24Hours}, {"openTime", textOrNull(openTime)},
                {"closeTime", textOrNull(closeTime)}};
}

WorkScheduleModel WorkScheduleModel::fromJson(const Json& json) {
    if (!json.is_object()) throw std::invalid_argument("schedule");
    WorkScheduleModel m;
    auto source = scheduleText(json, "source");
    m.source = source == std::string("google_places") || source == std::string("googlePlaces")
                   ? WorkScheduleSource::googlePlaces
                   : WorkScheduleSource::manual;
    m.isModified = scheduleFlag(json, "isModified", false);
    m.isVisible = scheduleFlag(json, "isVisible", true);
    if (const Json* days = scheduleValue(json, "days")) {
        if (!days->is_object()) throw std::invalid_argument("days");
        for (auto it = days->begin(); it != days->end(); ++it) {
            const std::string& key = it.key();
            if (key.size() != 1 || key[0] < '0' || key[0] > '6') continue;
            if (!it->is_null()) m.days[static_cast<std::size_t>(key[0] - '0')] = DayScheduleModel::fromJson(*it);
        }
    }
    m.notes = scheduleText(json, "notes");
    if (auto updated = scheduleText(json, "lastUpdated")) {
        m.lastUpdated = platform::DateTime::parse(*updated);
        if (!m.lastUpdated) throw std::invalid_argument("lastUpdated");
    }
    return m;
}

Json WorkScheduleModel::toJson() const {
    Json days = Json::object();
    for (std::size_t d = 0; d < this->days.size(); ++d)
        days[std::to_string(d)] = this->days[d] ? this->days[d]->toJson() : Json(nullptr);
    return Json{{"source", workScheduleSourceText(source)},
                {"isModified", isModified},
                {"isVisible", isVisible},
                {"days", std::move(days)},
                {"notes", textOrNull(notes)},
                {"lastUpdated", lastUpdated ? Json(lastUpdated->toIso8601()) : Json(nullptr)}};
}

}  // namespace quorvane
