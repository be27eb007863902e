#include "app/models/organization/organization_model.h"

#include <array>
#include <functional>
#include <vector>

#include "app/utils/json_fields.h"
#include "platform/base/hash.h"

namespace quorvane {
namespace {

using json_fields::Json;

constexpr std::array<std::string_view, OrganizationType::count> kTypeValues = {
    "private_practice", "dental_school", "dso", "residency_program", "specialty_practice", "group_practice",
    "academic_institution", "professional_organization"};
constexpr std::array<std::string_view, OrganizationType::count> kTypeLabels = {
    "Private Practice", "Dental School", "DSO", "Residency Program", "Specialty Practice", "Group Practice",
    "Academic Institution", "Professional Organization"};

std::optional<std::string> orgText(const json_fields::KeyIndex& keys, std::initializer_list<const char*> names) {
    return json_fields::optText(json_fields::firstNonNull(keys, names));
}

std::optional<double> orgReal(const json_fields::KeyIndex& keys, const char* name) {
    const Json* v = json_fields::nonNull(keys, name);
    if (v == nullptr) return std::nullopt;
    if (!v->is_number()) throw json_fields::JsonTypeError(name, "a number");
    return v->get<double>();
}

std::optional<platform::DateTime> orgDate(const json_fields::KeyIndex& keys, std::initializer_list<const char*> names) {
    const json_fields::Found f = json_fields::firstNonNull(keys, names);
    if (!f) return std::nullopt;
    auto parsed = platform::DateTime::parse(json_fields::asText(*f.value, f.key));
    if (!parsed) throw json_fields::JsonTypeError(f.key, "an ISO-8601 date");
    return parsed;
}

Json orgNull(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }
Json orgNull(const std::optional<double>& v) { return v ? Json(*v) : Json(nullptr); }
Json orgNull(const std::optional<std::int64_t>& v) { return v ? Json(*v) : Json(nullptr); }
Json orgNull(const std::optional<platform::DateTime>& v) { return v ? Json(v->toIso8601()) : Json(nullptr); }

}  // namespace

std::string_view OrganizationType::value() const noexcept { return kTypeValues[static_cast<std::size_t>(value_)]; }
std::string_view OrganizationType::label() const noexcept { return kTypeLabels[static_cast<std::size_t>(value_)]; }

std::string OrganizationType::toString() const {
    constexpr std::string_view names[count] = {"privatePractice",   "dentalSchool",  "dso",
                                               "residencyProgram",  "specialtyPractice", "groupPractice",
                                               "academicInstitution", "professionalOrganization"};
    return "OrganizationType." + std::string(names[static_cast<std::size_t>(value_)]);
}

OrganizationType OrganizationType::fromValue(std::string_view text) {
    for (std::size_t i = 0; i < count; ++i)
        if (kTypeValues[i] == text) return OrganizationType(static_cast<Value>(i));
    throw UnknownOrganizationType(text);
}

UnknownOrganizationType::UnknownOrganizationType(std::string_view text)
    : std::invalid_argument("Unknown organization type: " + std::string(text)) {}

OrganizationModel OrganizationModel::fromJson(const Json& json) {
    if (!json.is_object()) throw json_fields::JsonTypeError("organization", "an object");
    const json_fields::KeyIndex keys(json);
    OrganizationModel o;
    const Json* id = json_fields::nonNull(keys, "id");
    if (id == nullptr) throw json_fields::JsonTypeError("id", "present");
    o.id = json_fields::asText(*id, "id");
    auto name = orgText(keys, {"name", "practice_name", "practiceName"});
    if (!name) throw json_fields::JsonTypeError("name", "present");
    o.name = *name;
    o.organizationType =
        OrganizationType::fromValue(orgText(keys, {"organization_type", "organizationType"}).value_or("private_practice"));
    o.parentOrganizationId = orgText(keys, {"parent_organization_id", "parentOrganizationId"});
    o.description = orgText(keys, {"description"});
    o.addressLine1 = orgText(keys, {"address_line1", "addressLine1"});
    o.addressLine2 = orgText(keys, {"address_line2", "addressLine2"});
    o.city = orgText(keys, {"city"});
    o.state = orgText(keys, {"state"});
    o.postalCode = orgText(keys, {"postal_code", "postalCode"});
    o.country = orgText(keys, {"country"});
    o.latitude = orgReal(keys, "latitude");
    o.longitude = orgReal(keys, "longitude");
    o.googlePlaceId = orgText(keys, {"google_place_id", "googlePlaceId"});
    o.formattedAddress = orgText(keys, {"formatted_address", "formattedAddress"});
    o.phone = orgText(keys, {"phone"});
    o.email = orgText(keys, {"email"});
    o.website = orgText(keys, {"website"});
    o.createdAt = orgDate(keys, {"created_at", "createdAt"});
    o.updatedAt = orgDate(keys, {"updated_at", "updatedAt"});
    o.childCount = json_fields::optInteger(json_fields::firstNonNull(keys, {"child_count", "childCount"})).value_or(0);
    o.memberCount = json_fields::optInteger(json_fields::firstNonNull(keys, {"member_count", "memberCount"}));
    o.externalId = orgText(keys, {"external_id", "externalId"});
    o.externalType = orgText(keys, {"external_type", "externalType"});
    o.dataSource = orgText(keys, {"data_source", "dataSource"});
    o.practiceNpi = orgText(keys, {"practice_npi", "practiceNpi"});
    o.addressPublic =
        json_fields::optFlag(json_fields::firstNonNull(keys, {"address_public", "addressPublic"})).value_or(false);
    o.addressPublicEffective =
        json_fields::optFlag(json_fields::firstNonNull(keys, {"address_public_effective", "addressPublicEffective"}))
            .value_or(o.addressPublic);
    o.addressPublicInheritedFrom = orgText(keys, {"address_public_inherited_from", "addressPublicInheritedFrom"});
    o.addressPublicInheritedFromName =
        orgText(keys, {"address_public_inherited_from_name", "addressPublicInheritedFromName"});
    o.canEditAddressPublic =
        json_fields::optFlag(json_fields::firstNonNull(keys, {"can_edit_address_public", "canEditAddressPublic"}))
            .value_or(false);
    return o;
}

Json OrganizationModel::toJson() const {
    return Json{{"id", id},
                {"name", name},
                {"organization_type", std::string(organizationType.value())},
                {"parent_organization_id", orgNull(parentOrganizationId)},
                {"description", orgNull(description)},
                {"address_line1", orgNull(addressLine1)},
                {"address_line2", orgNull(addressLine2)},
                {"city", orgNull(city)},
                {"state", orgNull(state)},
                {"postal_code", orgNull(postalCode)},
                {"country", orgNull(country)},
                {"latitude", orgNull(latitude)},
                {"longitude", orgNull(longitude)},
                {"google_place_id", orgNull(googlePlaceId)},
                {"formatted_address", orgNull(formattedAddress)},
                {"phone", orgNull(phone)},
                {"email", orgNull(email)},
                {"website", orgNull(website)},
                {"created_at", orgNull(createdAt)},
                {"updated_at", orgNull(updatedAt)},
                {"child_count", childCount},
                {"member_count", orgNull(memberCount)},
                {"external_id", orgNull(externalId)},
                {"external_type", orgNull(externalType)},
                {"data_source", orgNull(dataSource)},
                {"practice_npi", orgNull(practiceNpi)},
                {"address_public", addressPublic},
                {"address_public_effective", addressPublicEffective},
                {"address_public_inherited_from", orgNull(addressPublicInheritedFrom)},
                {"address_public_inherited_from_name", orgNull(addressPublicInheritedFromName)},
                {"can_edit_address_public", canEditAddressPublic}};
}

std::string OrganizationModel::fullAddress() const {
    std::string out;
    for (const auto* part : {&addressLine1, &addressLine2, &city, &state, &postalCode, &country}) {
        if (!*part || (*part)->empty()) continue;
        if (!out.empty()) out += ", ";
        out += **part;
    }
    return out;
}

std::string OrganizationModel::locationString() const {
    if (!city && !state) return {};
    if (city && state) return *city + ", " + *state;
    return city ? *city : *state;
}

bool OrganizationModel::isPractice() const {
    return organizationType == OrganizationType::privatePractice ||
           organizationType == OrganizationType::specialtyPractice ||
           organizationType == OrganizationType::groupPractice;
}

std::string OrganizationModel::toString() const {
    return "OrganizationModel(id: " + id + ", name: " + name + ", type: " + std::string(organizationType.label()) + ")";
}

std::size_t OrganizationModel::hashCode() const {
    std::size_t h = 0;
    std::hash<std::string> texts;
    auto mixText = [&](const std::optional<std::string>& t) { h = platform::hashCombine(h, t ? texts(*t) : 0); };
    auto mixReal = [&](const std::optional<double>& r) { h = platform::hashCombine(h, r ? std::hash<double>()(*r) : 0); };
    auto mixDate = [&](const std::optional<platform::DateTime>& d) {
        h = platform::hashCombine(h, d ? std::hash<std::int64_t>()(d->microsecondsSinceEpoch()) : 0);
    };
    h = platform::hashCombine(h, texts(id));
    h = platform::hashCombine(h, texts(name));
    h = platform::hashCombine(h, static_cast<std::size_t>(OrganizationType::Value(organizationType)));
    for (const auto* t : {&parentOrganizationId, &description, &addressLine1, &addressLine2, &city, &state,
                          &postalCode, &country})
        mixText(*t);
    mixReal(latitude);
    mixReal(longitude);
    for (const auto* t : {&googlePlaceId, &formattedAddress, &phone, &email, &website}) mixText(*t);
    mixDate(createdAt);
    mixDate(updatedAt);
    h = platform::hashCombine(h, static_cast<std::size_t>(childCount));
    h = platform::hashCombine(h, memberCount ? static_cast<std::size_t>(*memberCount) + 1 : 0);
    for (const auto* t : {&externalId, &externalType, &dataSource, &practiceNpi}) mixText(*t);
    h = platform::hashCombine(h, addressPublic);
    h = platform::hashCombine(h, addressPublicEffective);
    mixText(addressPublicInheritedFrom);
    mixText(addressPublicInheritedFromName);
    h = platform::hashCombine(h, canEditAddressPublic);
    return h;
}

}  // namespace quorvane
