#include "app/models/dental_schools/dental_school_model.h"

#include <cmath>
#include <stdexcept>

#include "app/utils/json_fields.h"
#include "vorn/v1/dental_schools.pb.h"

namespace quorvane {
namespace {

using json_fields::Json;
using json_fields::JsonTypeError;

std::string trimmedSchoolText(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Present and not null, else nullptr.
const Json* schoolField(const Json& json, const char* key) {
    const Json* v = json_fields::find(json, key);
    return v == nullptr || v->is_null() ? nullptr : v;
}

std::string schoolText(const Json& json, const char* key) {
    const Json* v = schoolField(json, key);
    if (v == nullptr || !v->is_string()) throw JsonTypeError(key, "text");
    return v->get<std::string>();
}

std::optional<std::string> schoolOptText(const Json& json, const char* key) {
    const Json* v = schoolField(json, key);
    if (v == nullptr) return std::nullopt;
    if (!v->is_string()) throw JsonTypeError(key, "text");
    return v->get<std::string>();
}

std::optional<double> schoolOptNumber(const Json& json, const char* key) {
    const Json* v = schoolField(json, key);
    if (v == nullptr) return std::nullopt;
    if (!v->is_number()) throw JsonTypeError(key, "a number");
    return v->get<double>();
}

platform::DateTime schoolTime(const std::string& text, const char* key) {
    auto parsed = platform::DateTime::parse(text);
    if (!parsed) throw JsonTypeError(key, "an ISO-8601 time");
    return *parsed;
}

platform::DateTime protoTime(const google::protobuf::Timestamp& ts) {
    return platform::DateTime::fromMicrosecondsSinceEpoch(ts.seconds() * 1000000 + ts.nanos() / 1000, true);
}

Json optionalJson(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }

}  // namespace

std::string_view InstitutionType::wire() const noexcept { return value_ == public_ ? "public" : "private"; }
std::string_view InstitutionType::display() const noexcept { return value_ == public_ ? "Public" : "Private"; }
std::string InstitutionType::toString() const { return "InstitutionType." + std::string(wire()); }

InstitutionType InstitutionType::fromString(std::string_view text) {
    return text == "private" ? InstitutionType(private_) : InstitutionType(public_);
}

std::string DentalSchoolModel::locationString() const {
    const std::string c = trimmedSchoolText(city), s = trimmedSchoolText(state);
    if (!c.empty() && !s.empty()) return c + ", " + s;
    if (!c.empty()) return c;
    if (!s.empty()) return s;
    return "Location not available";
}

DentalSchoolModel DentalSchoolModel::fromJson(const Json& json) {
    if (!json.is_object()) throw JsonTypeError("school", "an object");
    DentalSchoolModel m;
    m.id = schoolText(json, "id");
    m.name = schoolText(json, "name");
    m.shortName = schoolOptText(json, "short_name");
    m.city = schoolText(json, "city");
    m.state = schoolText(json, "state");
    m.country = schoolOptText(json, "country").value_or("United States");
    m.website = schoolOptText(json, "website");
    m.address = schoolOptText(json, "address");
    if (auto type = schoolOptText(json, "institution_type")) m.institutionType = InstitutionType::fromString(*type);
    if (const Json* year = schoolField(json, "established_year")) {
        if (!year->is_number_integer()) throw JsonTypeError("established_year", "a whole number");
        m.establishedYear = year->get<int>();
    }
    m.accreditationBody = schoolOptText(json, "accreditation_body");
    m.accreditationStatus = schoolOptText(json, "accreditation_status");
    if (const Json* active = schoolField(json, "is_active")) {
        if (!active->is_boolean()) throw JsonTypeError("is_active", "a flag");
        m.isActive = active->get<bool>();
    }
    m.createdAt = schoolTime(schoolText(json, "created_at"), "created_at");
    m.updatedAt = schoolTime(schoolText(json, "updated_at"), "updated_at");
    m.latitude = schoolOptNumber(json, "latitude");
    m.longitude = schoolOptNumber(json, "longitude");
    m.placeId = schoolOptText(json, "place_id");
    if (auto geocoded = schoolOptText(json, "geocoded_at")) m.geocodedAt = schoolTime(*geocoded, "geocoded_at");
    m.geocodingStatus = schoolOptText(json, "geocoding_status");
    return m;
}

DentalSchoolModel DentalSchoolModel::fromProto(const vorn::v1::DentalSchool& s) {
    DentalSchoolModel m;
    m.id = s.id();
    m.name = s.name();
    if (s.has_short_name()) m.shortName = s.short_name();
    m.city = s.has_city() ? s.city() : std::string();
    m.state = s.has_state() ? s.state() : std::string();
    m.country = s.has_country() ? s.country() : std::string("United States");
    if (s.has_website()) m.website = s.website();
    if (s.has_address()) m.address = s.address();
    if (s.has_institution_type()) m.institutionType = InstitutionType::fromString(s.institution_type());
    if (s.has_established_year()) m.establishedYear = s.established_year();
    if (s.has_accreditation_body()) m.accreditationBody = s.accreditation_body();
    if (s.has_accreditation_status()) m.accreditationStatus = s.accreditation_status();
    m.isActive = s.has_is_active() ? s.is_active() : true;
    m.createdAt = protoTime(s.created_at());
    m.updatedAt = protoTime(s.updated_at());
    if (s.has_latitude()) m.latitude = s.latitude();
    if (s.has_longitude()) m.longitude = s.longitude();
    if (s.has_place_id()) m.placeId = s.place_id();
    if (s.has_geocoded_at()) m.geocodedAt = protoTime(s.geocoded_at());
    if (s.has_geocoding_status()) m.geocodingStatus = s.geocoding_status();
    return m;
}

Json DentalSchoolModel::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["name"] = name;
    j["short_name"] = optionalJson(shortName);
    j["city"] = city;
    j["state"] = state;
    j["country"] = country;
    j["website"] = optionalJson(website);
    j["address"] = optionalJson(address);
    j["institution_type"] = institutionType ? Json(std::string(institutionType->wire())) : Json(nullptr);
    j["established_year"] = establishedYear ? Json(*establishedYear) : Json(nullptr);
    j["accreditation_body"] = optionalJson(accreditationBody);
    j["accreditation_status"] = optionalJson(accreditationStatus);
    j["is_active"] = isActive;
    j["created_at"] = createdAt.toIso8601();
    j["updated_at"] = updatedAt.toIso8601();
    j["latitude"] = latitude ? Json(*latitude) : Json(nullptr);
    j["longitude"] = longitude ? Json(*longitude) : Json(nullptr);
    j["place_id"] = optionalJson(placeId);
    j["geocoded_at"] = geocodedAt ? Json(geocodedAt->toIso8601()) : Json(nullptr);
    j["geocoding_status"] = optionalJson(geocodingStatus);
    return j;
}

}  // namespace quorvane
