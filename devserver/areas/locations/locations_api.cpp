#include "devserver/areas/locations/locations_api.h"

#include "devserver/server/access.h"
#include "devserver/server/demo_seed.h"
#include "devserver/server/grpc_services.h"
#include "platform/base/ascii.h"

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;

const char* const kOptionalTexts[] = {"address_line1", "address_line2",  "postal_code",     "google_place_id",
                                      "practice_name", "practice_phone", "practice_website"};

std::string wireType(const std::string& text) {
    const std::string t = platform::asciiLower(text);
    if (t == "home") return "home";
    if (t == "event" || t == "temporary") return "event";
    if (t == "jobsearchlocation" || t == "job_search_location" || t == "job_search_area" || t == "preferred")
        return "job_search_area";
    return "practice";
}

bool blank(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }

const Json* member(const Json& body, const char* key) {
    auto it = body.find(key);
    return it == body.end() ? nullptr : &*it;
}

// Checks every field `body` holds; `creating` requires the type, city,
// state and country. Fills `out` with the changes.
std::optional<LocationFault> readFields(const Json& body, bool creating, Json& out) {
    if (!body.is_object()) return LocationFault{"body", "The location must be a JSON object."};
    const Json* type = member(body, "location_type");
    if (type && !type->is_null()) {
        if (!type->is_string()) return LocationFault{"location_type", "location_type must be text."};
        out["location_type"] = wireType(type->get<std::string>());
    } else if (creating) {
        return LocationFault{"location_type", "location_type is required."};
    }
    for (const char* key : {"city", "state", "country"}) {
        const Json* v = member(body, key);
        if (!v || v->is_null()) {
            if (creating) return LocationFault{key, std::string(key) + " is required."};
            continue;
        }
        if (!v->is_string()) return LocationFault{key, std::string(key) + " must be text."};
        if (std::string(key) != "country" && blank(v->get<std::string>()))
            return LocationFault{key, std::string(key) + " must not be blank."};
        if (auto why = textKindFault(v->get_ref<const std::string&>(), FieldKind::name))
            return LocationFault{key, std::string(key) + " " + *why};
        out[key] = *v;
    }
    for (const char* key : kOptionalTexts) {
        const Json* v = member(body, key);
        if (!v) continue;
        if (!v->is_null() && !v->is_string()) return LocationFault{key, std::string(key) + " must be text or null."};
        if (v->is_string()) {
            const std::string_view name(key);
            const FieldKind kind = name == "practice_website" || name == "google_place_id" ? FieldKind::title : FieldKind::name;
            if (auto why = textKindFault(v->get_ref<const std::string&>(), kind))
                return LocationFault{key, std::string(key) + " " + *why};
        }
        out[key] = *v;
    }
    for (auto [key, limit] : {std::pair<const char*, double>{"latitude", 90.0}, {"longitude", 180.0}}) {
        const Json* v = member(body, key);
        if (!v) continue;
        if (v->is_null()) {
            out[key] = nullptr;
            continue;
        }
        if (!v->is_number() || v->get<double>() < -limit || v->get<double>() > limit)
            return LocationFault{key, std::string(key) + " must be a number within range, or null."};
        out[key] = *v;
    }
    for (const char* key : {"is_primary", "is_public"}) {
        const Json* v = member(body, key);
        if (!v || v->is_null()) continue;
        if (!v->is_boolean()) return LocationFault{key, std::string(key) + " must be true or false."};
        out[key] = *v;
    }
    return std::nullopt;
}

void clearOtherPrimaries(LocationStore& store, const std::string& owner, std::size_t keep) {
    for (std::size_t i = 0; i < store.locations.size(); ++i) {
        const StoredLocation& l = store.locations[i];
        if (i != keep && l.owner() == owner && l.json.value("is_primary", false))
            store.locations.edit(i).json["is_primary"] = false;
    }
}

Json blankLocation(const std::string& id, const std::string& owner) {
    Json j = Json::object();
    for (const char* key : {"id", "user_id", "location_type", "address_line1", "address_line2", "city", "state",
                            "postal_code", "country", "latitude", "longitude", "google_place_id", "is_primary",
                            "is_public", "practice_name", "practice_phone", "practice_website", "created_at",
                            "updated_at"})
        j[key] = nullptr;
    j["id"] = id;
    j["user_id"] = owner;
    j["is_primary"] = false;
    j["is_public"] = false;
    return j;
}

void stamp(StoredLocation& l, std::int64_t now, bool created) {
    if (created) {
        l.createdAt = now;
        l.json["created_at"] = utcTimestamp(now);
    }
    l.updatedAt = now;
    l.json["updated_at"] = utcTimestamp(now);
}

ApiReply faultReply(const LocationFault& fault) { return invalidField(fault.field, fault.message); }

}  // namespace

std::vector<const StoredLocation*> locationsOf(const LocationStore& store, const std::string& owner) {
    std::vector<const StoredLocation*> out;
    for (const StoredLocation& l : store.locations)
        if (l.owner() == owner) out.push_back(&l);
    return out;
}

std::optional<std::size_t> ownLocation(const LocationStore& store, const std::string& owner, const std::string& id) {
    for (std::size_t i = 0; i < store.locations.size(); ++i)
        if (store.locations[i].id() == id && store.locations[i].owner() == owner) return i;
    return std::nullopt;
}

std::optional<LocationFault> createLocationFor(LocationStore& store, const std::string& owner, const Json& body,
                                               std::int64_t now, std::size_t& place) {
    Json fields = Json::object();
    if (auto fault = readFields(body, true, fields)) return fault;
    const std::int64_t serial = store.serial.get() + 1;
    store.serial.set(serial);
    StoredLocation l{blankLocation(demoId("location", owner + "#" + std::to_string(serial)), owner), 0, 0};
    for (auto it = fields.begin(); it != fields.end(); ++it) l.json[it.key()] = it.value();
    stamp(l, now, true);
    const bool primary = l.json.value("is_primary", false);
    store.locations.push_back(std::move(l));
    place = store.locations.size() - 1;
    if (primary) clearOtherPrimaries(store, owner, place);
    return std::nullopt;
}

std::optional<LocationFault> updateLocationAt(LocationStore& store, std::size_t place, const Json& body,
                                              std::int64_t now) {
    Json fields = Json::object();
    if (auto fault = readFields(body, false, fields)) return fault;
    StoredLocation& l = store.locations.edit(place);
    for (auto it = fields.begin(); it != fields.end(); ++it) l.json[it.key()] = it.value();
    stamp(l, now, false);
    const bool primary = l.json.value("is_primary", false);
    const std::string owner = l.owner();
    if (primary) clearOtherPrimaries(store, owner, place);
    return std::nullopt;
}

bool makePrimaryAt(LocationStore& store, std::size_t place, std::int64_t now) {
    const bool already = store.locations[place].json.value("is_primary", false);
    StoredLocation& l = store.locations.edit(place);
    l.json["is_primary"] = true;
    stamp(l, now, false);
    clearOtherPrimaries(store, store.locations[place].owner(), place);
    return already;
}

LocationsApi::LocationsApi(AreaContext& context) : store_(context.store.part<LocationStore>()), clock_(context.clock) {}

// Real coordinates, so a map pins them where they are.
void LocationsApi::seed(const SeedOptions&) {
    struct Seed {
        const char* member;
        const char* name;
        const char* type;
        const char* street;
        const char* city;
        const char* state;
        const char* zip;
        double lat;
        double lng;
        bool primary;
        const char* practice;
        const char* phone;
    };
    const Seed seeds[] = {
        {"dana-reyes", "dana-home", "home", "1400 Washtenaw Ave", "Ann Arbor", "MI", "48104", 42.27652, -83.73296,
         false, nullptr, nullptr},
        {"dana-reyes", "dana-practice", "practice", "120 Main St", "Ann Arbor", "MI", "48104", 42.28083, -83.74804,
         true, "Reyes Family Dentistry", "(734) 555-0100"},
        {"marcus-chen", "marcus-practice", "practice", "455 Market St", "San Francisco", "CA", "94105", 37.79074,
         -122.39898, false, "Chen Endodontics", "(415) 555-0199"},
    };
    const std::int64_t now = clock_();
    for (const Seed& s : seeds) {
        const std::string owner = demoMemberId(s.member);
        StoredLocation l{blankLocation(demoId("location", s.name), owner), 0, 0};
        l.json["location_type"] = s.type;
        l.json["address_line1"] = s.street;
        l.json["city"] = s.city;
        l.json["state"] = s.state;
        l.json["postal_code"] = s.zip;
        l.json["country"] = "USA";
        l.json["latitude"] = s.lat;
        l.json["longitude"] = s.lng;
        l.json["is_primary"] = s.primary;
        l.json["is_public"] = std::string(s.type) == "practice";
        if (s.practice) l.json["practice_name"] = s.practice;
        if (s.phone) l.json["practice_phone"] = s.phone;
        stamp(l, now - 86400, true);
        store_.locations.push_back(std::move(l));
    }
}

void LocationsApi::addRoleResolvers(AccessGate& gate) {
    // Only its owner sees a location; to anyone else it does not exist.
    gate.addReadRule("location", [this](std::string_view id, std::string_view member) {
        for (const StoredLocation& l : store_.locations) {
            if (l.id() != id) continue;
            return l.owner() == member ? ReadVerdict::allow() : ReadVerdict::missing();
        }
        return ReadVerdict::missing();
    });
}

void LocationsApi::addRoutes(Router& router) {
    router.add("GET", "/locations", Access::member(), [this](ApiRequest& r) { return list(r); });
    router.add("POST", "/locations", Access::member(), [this](ApiRequest& r) { return create(r); });
    router.add("PUT", "/locations/:id", Access::readerOf("location", "id"), [this](ApiRequest& r) { return update(r); });
    router.add("PATCH", "/locations/:id/primary", Access::readerOf("location", "id"),
               [this](ApiRequest& r) { return setPrimary(r); });
}

void LocationsApi::addGrpc(GrpcServices& services) {
    services.addService(location_methods::kLocationService, {
                                                                {"ListLocations", Access::member()},
                                                                {"CreateLocation", Access::member(), true},
                                                                {"UpdateLocation", Access::member(), true},
                                                                {"SetPrimaryLocation", Access::member(), true},
                                                            });
}

ApiReply LocationsApi::list(const ApiRequest& request) const {
    Json data = Json::array();
    for (const StoredLocation* l : locationsOf(store_, request.memberId)) data.push_back(l->json);
    return jsonReply(Json{{"data", std::move(data)}});
}

ApiReply LocationsApi::create(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    std::size_t place = 0;
    if (auto fault = createLocationFor(store_, request.memberId, *body, clock_(), place)) return faultReply(*fault);
    return jsonReply(store_.locations[place].json, 201);
}

ApiReply LocationsApi::update(const ApiRequest& request) {
    auto place = ownLocation(store_, request.memberId, request.param("id"));
    if (!place) return notFound("No such location.");
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    if (auto fault = updateLocationAt(store_, *place, *body, clock_())) return faultReply(*fault);
    return jsonReply(store_.locations[*place].json);
}

ApiReply LocationsApi::setPrimary(const ApiRequest& request) {
    auto place = ownLocation(store_, request.memberId, request.param("id"));
    if (!place) return notFound("No such location.");
    const bool already = makePrimaryAt(store_, *place, clock_());
    return jsonReply(Json{{"success", true},
                          {"already_primary", already},
                          {"updated_at", store_.locations[*place].json["updated_at"]}});
}

}  // namespace quorvane::devserver
