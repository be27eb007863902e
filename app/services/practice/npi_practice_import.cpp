#include "app/services/practice/npi_practice_import.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace quorvane {

namespace {

using Json = nlohmann::ordered_json;

const Json* present(const Json& object, const char* key) {
    if (!object.is_object()) throw std::invalid_argument("import answer is not an object");
    auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

std::string textOr(const Json& object, const char* key, std::string fallback) {
    const Json* v = present(object, key);
    return v ? v->get<std::string>() : fallback;
}

bool flagOr(const Json& object, const char* key) {
    const Json* v = present(object, key);
    return v ? v->get<bool>() : false;
}

std::int64_t countOf(const Json& object, const char* key) {
    const Json* v = present(object, key);
    if (!v) return 0;
    if (v->is_number_float()) return static_cast<std::int64_t>(v->get<double>());
    return v->get<std::int64_t>();
}

template <class T>
std::vector<T> listOf(const Json& object, const char* key) {
    std::vector<T> out;
    if (const Json* v = present(object, key)) {
        for (const Json& e : v->is_array() ? *v : throw std::invalid_argument(key)) out.push_back(T::fromJson(e));
    }
    return out;
}

Json optionalValue(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }
Json optionalValue(const std::optional<double>& v) { return v ? Json(*v) : Json(nullptr); }
Json optionalDate(const std::optional<platform::DateTime>& d) { return d ? Json(d->toIso8601()) : Json(nullptr); }

}  // namespace

Json NPILocationRoleAssignment::toLocationJson() const {
    return Json{{"practice_name", optionalValue(location.practiceName)},
                {"address_line1", optionalValue(location.addressLine1)},
                {"address_line2", optionalValue(location.addressLine2)},
                {"city", Json(location.city)},
                {"state", Json(location.state)},
                {"postal_code", optionalValue(location.postalCode)},
                {"country", Json(location.country)},
                {"latitude", optionalValue(location.latitude)},
                {"longitude", optionalValue(location.longitude)},
                {"phone", optionalValue(location.practicePhone)},
                {"website", optionalValue(location.practiceWebsite)},
                {"google_place_id", optionalValue(location.googlePlaceId)},
                {"relationship_type", std::string(relationType.relationshipType())},
                {"is_current", isCurrent},
                {"start_date", optionalDate(startDate)},
                {"end_date", optionalDate(endDate)}};
}

NPIPracticeImportItem NPIPracticeImportItem::fromJson(const Json& json) {
    NPIPracticeImportItem item;
    if (const Json* id = present(json, "location_id")) item.locationId = id->get<std::string>();
    item.practiceId = textOr(json, "practice_id", "");
    item.relationshipId = textOr(json, "relationship_id", "");
    item.practiceName = textOr(json, "practice_name", "Unknown Practice");
    item.action = textOr(json, "action", "created_new");
    item.isPrimaryPractice = flagOr(json, "is_primary_practice");
    item.locationSkipped = flagOr(json, "location_skipped");
    return item;
}

NPIPracticeImportSummary NPIPracticeImportSummary::fromJson(const Json& json) {
    return {countOf(json, "total"),
            countOf(json, "practices_created"),
            countOf(json, "practices_linked"),
            countOf(json, "locations_created"),
            countOf(json, "locations_skipped"),
            countOf(json, "relationships_created"),
            countOf(json, "errors")};
}

NPIPracticeImportError NPIPracticeImportError::fromJson(const Json& json) {
    return {textOr(json, "practice_name", "Unknown"), textOr(json, "error", "Unknown error")};
}

NPIPracticeImportResult NPIPracticeImportResult::fromJson(const Json& json) {
    NPIPracticeImportResult result;
    result.imported = listOf<NPIPracticeImportItem>(json, "imported");
    result.skippedLocations = listOf<NPIPracticeImportItem>(json, "skipped_locations");
    result.errors = listOf<NPIPracticeImportError>(json, "errors");
    const Json* summary = present(json, "summary");
    result.summary = NPIPracticeImportSummary::fromJson(summary ? *summary : Json::object());
    return result;
}

}  // namespace quorvane
