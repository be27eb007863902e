#include "app/models/location/user_location_model.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <stdexcept>
#include <vector>

#include "platform/base/ascii.h"
#include "platform/base/hash.h"

namespace quorvane {

namespace {

using Json = nlohmann::ordered_json;

[[noreturn]] void badField(const char* key) {
    throw std::invalid_argument(std::string("UserLocationModel: bad value for ") + key);
}

const Json* valueAt(const Json& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

std::optional<std::string> optionalText(const Json& object, const char* key) {
    const Json* v = valueAt(object, key);
    if (!v) return std::nullopt;
    if (!v->is_string()) badField(key);
    return v->get<std::string>();
}

std::string requiredText(const Json& object, const char* key) {
    auto v = optionalText(object, key);
    if (!v) badField(key);
    return *v;
}

std::optional<double> optionalNumber(const Json& object, const char* key) {
    const Json* v = valueAt(object, key);
    if (!v) return std::nullopt;
    if (!v->is_number()) badField(key);
    return v->get<double>();
}

bool flag(const Json& object, const char* key) {
    const Json* v = valueAt(object, key);
    if (!v) return false;
    if (!v->is_boolean()) badField(key);
    return v->get<bool>();
}

std::optional<platform::DateTime> optionalTime(const Json& object, const char* key) {
    auto text = optionalText(object, key);
    if (!text) return std::nullopt;
    auto parsed = platform::DateTime::parse(*text);
    if (!parsed) badField(key);
    return parsed;
}

template <class T>
Json orNull(const std::optional<T>& v) {
    return v ? Json(*v) : Json(nullptr);
}

bool mixedCase(std::string_view text) {
    return text != platform::asciiUpper(text) && text != platform::asciiLower(text);
}

template <class T>
std::size_t hashOf(const T& v) {
    return std::hash<T>{}(v);
}
template <class T>
std::size_t hashOf(const std::optional<T>& v) {
    return v ? std::hash<T>{}(*v) : 0x9e3779b9u;
}

}  // namespace

LocationType LocationType::fromString(std::string_view text) {
    const std::string t = platform::asciiLower(text);
    if (t == "home") return home;
    if (t == "practice" || t == "work") return practice;
    if (t == "event" || t == "temporary") return event;
    if (t == "jobsearchlocation" || t == "job_search_location" || t == "job_search_area" || t == "preferred")
        return jobSearchLocation;
    return practice;
}

std::string_view LocationType::wireValue() const noexcept {
    switch (value_) {
        case home: return "home";
        case practice: return "practice";
        case event: return "event";
        case jobSearchLocation: return "job_search_area";
    }
    return "practice";
}

std::string LocationType::toString() const {
    switch (value_) {
        case home: return "LocationType.home";
        case practice: return "LocationType.practice";
        case event: return "LocationType.event";
        case jobSearchLocation: return "LocationType.jobSearchLocation";
    }
    return "LocationType.practice";
}

UserLocationModel UserLocationModel::fromJson(const Json& json) {
    if (!json.is_object()) throw std::invalid_argument("UserLocationModel: not an object");
    UserLocationModel m;
    m.id = optionalText(json, "id");
    m.userId = optionalText(json, "user_id");
    m.locationType = LocationType::fromString(requiredText(json, "location_type"));
    m.addressLine1 = optionalText(json, "address_line1");
    m.addressLine2 = optionalText(json, "address_line2");
    m.city = requiredText(json, "city");
    m.state = requiredText(json, "state");
    m.postalCode = optionalText(json, "postal_code");
    m.country = requiredText(json, "country");
    m.latitude = optionalNumber(json, "latitude");
    m.longitude = optionalNumber(json, "longitude");
    m.googlePlaceId = optionalText(json, "google_place_id");
    m.isPrimary = flag(json, "is_primary");
    m.isPublic = flag(json, "is_public");
    m.practiceName = optionalText(json, "practice_name");
    m.practicePhone = optionalText(json, "practice_phone");
    m.practiceWebsite = optionalText(json, "practice_website");
    m.createdAt = optionalTime(json, "created_at");
    m.updatedAt = optionalTime(json, "updated_at");
    return m;
}

Json UserLocationModel::toJson() const {
    Json out = Json::object();
    out["id"] = orNull(id);
    out["user_id"] = orNull(userId);
    out["location_type"] = std::string(locationType.wireValue());
    out["address_line1"] = orNull(addressLine1);
    out["address_line2"] = orNull(addressLine2);
    out["city"] = city;
    out["state"] = state;
    out["postal_code"] = orNull(postalCode);
    out["country"] = country;
    out["latitude"] = orNull(latitude);
    out["longitude"] = orNull(longitude);
    out["google_place_id"] = orNull(googlePlaceId);
    out["is_primary"] = isPrimary;
    out["is_public"] = isPublic;
    out["practice_name"] = orNull(practiceName);
    out["practice_phone"] = orNull(practicePhone);
    out["practice_website"] = orNull(practiceWebsite);
    out["created_at"] = createdAt ? Json(createdAt->toIso8601()) : Json(nullptr);
    out["updated_at"] = updatedAt ? Json(updatedAt->toIso8601()) : Json(nullptr);
    return out;
}

UserLocationModel UserLocationModel::copyWith(const Changes& c) const {
    UserLocationModel out = *this;
    if (c.googlePlaceId) out.googlePlaceId = c.googlePlaceId;
    if (c.isPrimary) out.isPrimary = *c.isPrimary;
    if (c.latitude) out.latitude = c.latitude;
    if (c.longitude) out.longitude = c.longitude;
    if (c.practiceName) out.practiceName = c.practiceName;
    if (c.practicePhone) out.practicePhone = c.practicePhone;
    if (c.practiceWebsite) out.practiceWebsite = c.practiceWebsite;
    return out;
}

std::string locationTitleCase(std::string_view text) {
    if (text.empty()) return {};
    if (mixedCase(text)) return std::string(text);
    const std::string lower = platform::asciiLower(text);
    std::string out;
    out.reserve(lower.size());
    bool wordStart = true;
    for (char c : lower) {
        if (c == ' ') {
            out += c;
            wordStart = true;
            continue;
        }
        out += wordStart ? platform::asciiUpper(c) : c;
        wordStart = false;
    }
    return out;
}

std::string UserLocationModel::formattedAddress() const {
    std::vector<std::string> parts;
    if (addressLine1 && !addressLine1->empty()) parts.push_back(locationTitleCase(*addressLine1));
    if (addressLine2 && !addressLine2->empty()) parts.push_back(locationTitleCase(*addressLine2));
    if (!city.empty()) parts.push_back(locationTitleCase(city));
    if (!state.empty()) parts.push_back(platform::asciiUpper(state));
    if (postalCode && !postalCode->empty()) parts.push_back(*postalCode);
    if (!country.empty()) parts.push_back(country);
    std::string out;
    for (const std::string& p : parts) {
        if (!out.empty()) out += ", ";
        out += p;
    }
    return out;
}

std::string UserLocationModel::toString() const {
    return "UserLocationModel(id: " + id.value_or("null") + ", type: " + locationType.toString() +
           ", address: " + formattedAddress() + ", isPrimary: " + (isPrimary ? "true" : "false") +
           ", isPublic: " + (isPublic ? "true" : "false") + ")";
}

bool operator==(const UserLocationModel& a, const UserLocationModel& b) {
    return a.id == b.id && a.userId == b.userId && a.locationType == b.locationType &&
           a.addressLine1 == b.addressLine1 && a.addressLine2 == b.addressLine2 && a.city == b.city &&
           a.state == b.state && a.postalCode == b.postalCode && a.country == b.country && a.latitude == b.latitude &&
           a.longitude == b.longitude && a.isPrimary == b.isPrimary && a.isPublic == b.isPublic &&
           a.practiceName == b.practiceName && a.practicePhone == b.practicePhone &&
           a.practiceWebsite == b.practiceWebsite;
}

std::size_t UserLocationModel::hashCode() const {
    std::size_t h = 0;
    for (std::size_t part :
         {hashOf(id), hashOf(userId), static_cast<std::size_t>(LocationType::Value(locationType)), hashOf(addressLine1),
          hashOf(addressLine2), hashOf(city), hashOf(state), hashOf(postalCode), hashOf(country), hashOf(latitude),
          hashOf(longitude), hashOf(isPrimary), hashOf(isPublic), hashOf(practiceName), hashOf(practicePhone),
          hashOf(practiceWebsite)})
        h = platform::hashCombine(h, part);
    return h;
}

}  // namespace quorvane
