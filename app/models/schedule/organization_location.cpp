#include "app/models/schedule/organization_location.h"

#include <array>
#include <stdexcept>

#include "app/models/schedule/schedule_json.h"

namespace quorvane {

namespace {

using Json = nlohmann::ordered_json;
namespace sj = schedule_json;

constexpr std::array<const char*, 5> kLocationTypeValues{"main", "satellite", "hub", "mobile", "virtual"};
constexpr std::array<const char*, 5> kLocationTypeLabels{"Main Office", "Satellite Office", "Hub", "Mobile",
                                                         "Virtual"};

void locationAppend(std::string& out, const std::optional<std::string>& part) {
    if (!part || part->empty()) return;
    if (!out.empty()) out += ", ";
    out += *part;
}

std::optional<double> locationNumber(const Json& json, const char* key) {
    const Json* v = sj::find(json, key);
    if (v == nullptr) return std::nullopt;
    if (!v->is_number()) throw std::invalid_argument(std::string("not a number: ") + key);
    return v->get<double>();
}

}  // namespace

std::string_view OrganizationLocationType::value() const noexcept {
    return kLocationTypeValues[static_cast<std::size_t>(value_)];
}

std::string_view OrganizationLocationType::label() const noexcept {
    return kLocationTypeLabels[static_cast<std::size_t>(value_)];
}

std::string OrganizationLocationType::toString() const {
    return std::string("OrganizationLocationType.") + std::string(value());
}

OrganizationLocationType OrganizationLocationType::fromValue(std::string_view text) {
    for (std::size_t i = 0; i < kLocationTypeValues.size(); ++i)
        if (text == kLocationTypeValues[i]) return OrganizationLocationType(static_cast<Value>(i));
    return satellite;
}

OrganizationLocationModel OrganizationLocationModel::fromJson(const Json& json) {
    if (!json.is_object()) throw std::invalid_argument("location is not an object");
    OrganizationLocationModel m;
    m.id = sj::requiredText(json, "id");
    m.organizationId = sj::requiredText(json, "organization_id", "organizationId");
    m.name = sj::requiredText(json, "name");
    if (auto type = sj::text(json, "location_type", "locationType"))
        m.locationType = OrganizationLocationType::fromValue(*type);
    m.googlePlaceId = sj::text(json, "google_place_id", "googlePlaceId");
    m.addressLine1 = sj::text(json, "address_line1", "addressLine1");
    m.addressLine2 = sj::text(json, "address_line2", "addressLine2");
    m.city = sj::text(json, "city");
    m.state = sj::text(json, "state");
    m.postalCode = sj::text(json, "postal_code", "postalCode");
    m.country = sj::text(json, "country");
    m.latitude = locationNumber(json, "latitude");
    m.longitude = locationNumber(json, "longitude");
    m.phone = sj::text(json, "phone");
    if (const Json* t = sj::find(json, "default_schedule_template", "defaultScheduleTemplate")) {
        if (!t->is_object()) throw std::invalid_argument("default_schedule_template is not an object");
        m.defaultScheduleTemplate = *t;
    }
    m.hoursSource = sj::text(json, "hours_source", "hoursSource");
    m.hoursLastSyncedAt = sj::instant(json, "hours_last_synced_at");
    m.isActive = sj::flag(json, true, "is_active", "isActive");
    m.createdAt = sj::instant(json, "created_at");
    m.updatedAt = sj::instant(json, "updated_at");
    return m;
}

Json OrganizationLocationModel::toJson() const {
    auto number = [](const std::optional<double>& v) { return v ? Json(*v) : Json(nullptr); };
    return Json{{"id", id},
                {"organization_id", organizationId},
                {"name", name},
                {"location_type", locationType ? Json(std::string(locationType->value())) : Json(nullptr)},
                {"google_place_id", sj::orNull(googlePlaceId)},
                {"address_line1", sj::orNull(addressLine1)},
                {"address_line2", sj::orNull(addressLine2)},
                {"city", sj::orNull(city)},
                {"state", sj::orNull(state)},
                {"postal_code", sj::orNull(postalCode)},
                {"country", sj::orNull(country)},
                {"latitude", number(latitude)},
                {"longitude", number(longitude)},
                {"phone", sj::orNull(phone)},
                {"default_schedule_template", defaultScheduleTemplate ? *defaultScheduleTemplate : Json(nullptr)},
                {"hours_source", sj::orNull(hoursSource)},
                {"hours_last_synced_at", sj::orNull(hoursLastSyncedAt)},
                {"is_active", isActive}};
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

}  // namespace quorvane
