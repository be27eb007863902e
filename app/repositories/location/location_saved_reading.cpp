#include "app/repositories/location/location_saved_reading.h"

#include "platform/time/date_time.h"

namespace quorvane {

namespace {

using Json = nlohmann::ordered_json;

// UTC wall-clock time without its "Z": read back as that wall-clock time.
Json savedTime(bool present, const google::protobuf::Timestamp& ts) {
    if (!present) return nullptr;
    const std::int64_t us = ts.seconds() * 1000000 + ts.nanos() / 1000;
    std::string text = platform::DateTime::fromMicrosecondsSinceEpoch(us, true).toIso8601();
    if (!text.empty() && text.back() == 'Z') text.pop_back();
    return text;
}

const std::string* jsonText(const Json& location, const char* key) {
    auto it = location.find(key);
    return it != location.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

const Json* jsonNumber(const Json& location, const char* key) {
    auto it = location.find(key);
    return it != location.end() && it->is_number() ? &*it : nullptr;
}

const Json* jsonFlag(const Json& location, const char* key) {
    auto it = location.find(key);
    return it != location.end() && it->is_boolean() ? &*it : nullptr;
}

// The fields both requests share, each only when the JSON value is of its type.
template <class Request>
void fillShared(Request& r, const Json& l) {
    if (auto* v = jsonText(l, "address_line1")) r.set_address_line1(*v);
    if (auto* v = jsonText(l, "address_line2")) r.set_address_line2(*v);
    if (auto* v = jsonText(l, "city")) r.set_city(*v);
    if (auto* v = jsonText(l, "state")) r.set_state(*v);
    if (auto* v = jsonText(l, "country")) r.set_country(*v);
    if (auto* v = jsonText(l, "postal_code")) r.set_postal_code(*v);
    // Unknown coordinates stay unset, never 0.
    if (auto* v = jsonNumber(l, "latitude")) r.set_latitude(v->get<double>());
    if (auto* v = jsonNumber(l, "longitude")) r.set_longitude(v->get<double>());
    if (auto* v = jsonText(l, "google_place_id")) r.set_google_place_id(*v);
    if (auto* v = jsonText(l, "practice_name")) r.set_practice_name(*v);
    if (auto* v = jsonText(l, "practice_phone")) r.set_practice_phone(*v);
    if (auto* v = jsonText(l, "practice_website")) r.set_practice_website(*v);
}

}  // namespace

Json savedLocationJson(const vorn::v1::SavedLocation& s) {
    auto opt = [](bool has, const std::string& v) { return has ? Json(v) : Json(nullptr); };
    Json out = Json::object();
    out["id"] = s.id();
    out["user_id"] = s.user_id();
    out["location_type"] = s.location_type();
    out["address_line1"] = opt(s.has_address_line1(), s.address_line1());
    out["address_line2"] = opt(s.has_address_line2(), s.address_line2());
    out["city"] = opt(s.has_city(), s.city());
    out["state"] = opt(s.has_state(), s.state());
    out["country"] = opt(s.has_country(), s.country());
    out["postal_code"] = opt(s.has_postal_code(), s.postal_code());
    out["latitude"] = s.has_latitude() ? Json(s.latitude()) : Json(nullptr);
    out["longitude"] = s.has_longitude() ? Json(s.longitude()) : Json(nullptr);
    out["google_place_id"] = opt(s.has_google_place_id(), s.google_place_id());
    out["is_primary"] = s.is_primary();
    out["is_public"] = s.is_public();
    out["practice_name"] = opt(s.has_practice_name(), s.practice_name());
    out["practice_phone"] = opt(s.has_practice_phone(), s.practice_phone());
    out["practice_website"] = opt(s.has_practice_website(), s.practice_website());
    out["created_at"] = savedTime(s.has_created_at(), s.created_at());
    out["updated_at"] = savedTime(s.has_updated_at(), s.updated_at());
    return out;
}

vorn::v1::CreateLocationRequest createLocationRequest(const Json& l) {
    vorn::v1::CreateLocationRequest r;
    const std::string* type = jsonText(l, "location_type");
    r.set_location_type(type ? *type : std::string());
    fillShared(r, l);
    const Json* primary = jsonFlag(l, "is_primary");
    const Json* isPublic = jsonFlag(l, "is_public");
    r.set_is_primary(primary && primary->get<bool>());
    r.set_is_public(isPublic && isPublic->get<bool>());
    return r;
}

vorn::v1::UpdateLocationRequest updateLocationRequest(const std::string& locationId, const Json& l) {
    vorn::v1::UpdateLocationRequest r;
    r.set_location_id(locationId);
    if (auto* type = jsonText(l, "location_type")) r.set_location_type(*type);
    fillShared(r, l);
    if (auto* v = jsonFlag(l, "is_primary")) r.set_is_primary(v->get<bool>());
    if (auto* v = jsonFlag(l, "is_public")) r.set_is_public(v->get<bool>());
    return r;
}

}  // namespace quorvane
