#include "app/models/schedule/organization_location.h"

#include <nlohmann/json.hpp>

#include <array>
#include <stdexcept>

namespace quorvane {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::array<const char*, 5> kLocationTypeValues{"main", "satellite", "clinic", "office", "other"};
constexpr std::array<const char*, 5> kLocationTypeLabels{"Main Location", "Satellite Office", "Clinic", "Office",
                                                         "Other"};
constexpr std::array<const char*, 7> kWeekdays{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

const Json* locationKey(const Json& json, const char* camel, const char* snake) {
    for (const char* key : {camel, snake}) {
        auto it = json.find(key);
        if (it != json.end() && !it->is_null()) return &*it;
    }
    return nullptr;
}

std::optional<std::string> locationText(const Json& json, const char* camel, const char* snake) {
    const Json* v = locationKey(json, camel, snake);
    if (!v) return std::nullopt;
    if (!v->is_string()) throw std::invalid_argument(std::string("not text: ") + camel);
    return v->get<std::string>();
}

void locationAppend(std::string& out, const std::optional<std::string>& part) {
    if (!part || part->empty()) return;
    if (!out.empty()) out += ", ";
    out += *part;
}

}  // namespace

std::string_view OrganizationLocationType::value() const noexcept {
    return kLocationTypeValues[static_cast<std::size_t>(value_)];
}

std::string_view OrganizationLocationType::label() const noexcept {
    return kLocationTypeLabels[static_cast<std::size_t>(value_)];
}

OrganizationLocationType OrganizationLocationType::fromValue(std::string_view text) {
    for (std::size_t i = 0; i < kLocationTypeValues.size(); ++i)
        if (text == kLocationTypeValues[i]) return OrganizationLocationType(static_cast<Value>(i));
    return other;
}

OrganizationLocationModel OrganizationLocationModel::fromJson(const Json& json) {
    if (!json.is_object()) throw std::invalid_argument("location is not an object");
    OrganizationLocationModel m;
    auto id = locationText(json, "id", "id");
    auto name = locationText(json, "name", "name");
    if (!id || id->empty() || !name) throw std::invalid_argument("location without id or name");
    m.id = *id;
    m.name = *name;
    if (auto type = locationText(json, "locationType", "location_type"))
        m.locationType = OrganizationLocationType::fromValue(*type);
    m.addressLine1 = locationText(json, "addressLine1", "address_line1");
    m.addressLine2 = locationText(json, "addressLine2", "address_line2");
    m.city = locationText(json, "city", "city");
    m.state = locationText(json, "state", "state");
    m.postalCode = locationText(json, "postalCode", "postal_code");
    if (const Json* active = locationKey(json, "isActive", "is_active")) {
        if (!active->is_boolean()) throw std::invalid_argument("isActive is not a flag");
        m.isActive = active->get<bool>();
    }
    return m;
}

std::string OrganizationLocationModel::shortAddress() const {
    std::string out;
    locationAppend(out, city);
    locationAppend(out, state);
    return out;
}

std::string OrganizationLocationModel::fullAddress() const {
    std::string out;
    for (const auto* part : {&addressLine1, &addressLine2, &city, &state, &postalCode}) locationAppend(out, *part);
    return out;
}

SchedulePatternModel SchedulePatternModel::fromJson(const Json& json) {
    if (!json.is_object()) throw std::invalid_argument("pattern is not an object");
    SchedulePatternModel p;
    auto id = locationText(json, "id", "id");
    if (!id || id->empty()) throw std::invalid_argument("pattern without id");
    p.id = *id;
    p.name = locationText(json, "name", "name");
    if (const Json* active = locationKey(json, "isActive", "is_active")) {
        if (!active->is_boolean()) throw std::invalid_argument("isActive is not a flag");
        p.isActive = active->get<bool>();
    }
    if (const Json* days = locationKey(json, "daysOfWeek", "days_of_week")) {
        if (!days->is_array()) throw std::invalid_argument("daysOfWeek is not a list");
        for (const Json& d : *days) {
            if (!d.is_number_integer() || d.get<int>() < 0 || d.get<int>() > 6)
                throw std::invalid_argument("daysOfWeek holds a value that is no weekday");
            p.daysOfWeek.push_back(d.get<int>());
        }
    }
    p.startTime = locationText(json, "startTime", "start_time");
    p.endTime = locationText(json, "endTime", "end_time");
    return p;
}

std::string SchedulePatternModel::summary() const {
    std::string days;
    for (int d : daysOfWeek) {
        if (!days.empty()) days += ", ";
        days += kWeekdays[static_cast<std::size_t>(d)];
    }
    std::string out = name && !name->empty() ? *name + ": " + days : days;
    if (startTime && endTime) out += " · " + *startTime + "–" + *endTime;
    return out;
}

}  // namespace quorvane
