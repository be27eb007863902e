#include "devserver/areas/practices/practices_api.h"

#include <algorithm>
#include <sstream>

#include "devserver/areas/organizations/organizations_api.h"
#include "devserver/areas/places/places_gazetteer.h"
#include "devserver/server/demo_seed.h"
#include "platform/base/ascii.h"

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;

const char* const kPracticeRelations[] = {"owner",    "partner",       "associate",
                                          "employee", "past_employee", "interested_in"};

template <class List>
bool oneOf(const List& list, const std::string& value) {
    return std::any_of(std::begin(list), std::end(list), [&](const char* v) { return value == v; });
}

Json orNull(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }
Json orNull(const std::optional<double>& v) { return v ? Json(*v) : Json(nullptr); }

// Places the search proposes besides the gazetteer's: one that is no
// practice at all.
struct ExtraPlace {
    const char* placeId;
    const char* name;
    const char* address;
    const char* type;
};
const ExtraPlace kExtraPlaces[] = {
    {"qv-place-corner-bakery", "Corner Bakery", "301 E Liberty St, Ann Arbor, MI 48104, USA", "bakery"},
};

std::vector<std::string> queryWords(const std::string& query) {
    std::vector<std::string> words;
    std::istringstream in(platform::asciiLower(query));
    for (std::string w; in >> w;) {
        w.erase(std::remove(w.begin(), w.end(), ','), w.end());
        if (!w.empty()) words.push_back(w);
    }
    return words;
}

bool holdsEvery(const std::vector<std::string>& words, const std::string& text) {
    const std::string lower = platform::asciiLower(text);
    return std::all_of(words.begin(), words.end(), [&](const std::string& w) { return lower.find(w) != std::string::npos; });
}

std::string practiceText(const StoredPractice& p) {
    return p.name + " " + p.address1 + " " + p.city.value_or("") + " " + p.state.value_or("");
}

}  // namespace

std::string practiceId(std::string_view shortName) { return demoId("practice", shortName); }

const StoredPractice* PracticeStore::practice(const std::string& id) const {
    for (const StoredPractice& p : practices)
        if (p.id == id) return &p;
    return nullptr;
}

Json practiceJson(const StoredPractice& p) {
    std::string formatted = p.address1;
    for (const auto* part : {&p.city, &p.state})
        if (*part) formatted += (formatted.empty() ? "" : ", ") + **part;
    if (!p.postalCode.empty()) formatted += " " + p.postalCode;
    return Json{{"id", p.id},
                {"google_place_id", orNull(p.googlePlaceId)},
                {"practice_name", p.name},
                {"practice_type", "dental"},
                {"address_line1", p.address1.empty() ? Json(nullptr) : Json(p.address1)},
                {"city", orNull(p.city)},
                {"state", orNull(p.state)},
                {"country", "USA"},
                {"postal_code", p.postalCode.empty() ? Json(nullptr) : Json(p.postalCode)},
                {"latitude", orNull(p.latitude)},
                {"longitude", orNull(p.longitude)},
                {"formatted_address", formatted.empty() ? Json(nullptr) : Json(formatted + ", USA")},
                {"phone", orNull(p.phone)},
                {"number_of_locations", p.numberOfLocations},
                {"parent_organization_id", orNull(p.parentOrganizationId)},
                {"location_identifier", orNull(p.locationIdentifier)},
                {"is_verified", false},
                {"is_public", true},
                {"is_active", true}};
}

PracticesApi::PracticesApi(AreaContext& context) : store_(context.store.part<PracticeStore>()), stores_(context.store) {}

void PracticesApi::seed(const SeedOptions&) {
    const std::string lakeside = practiceId("lakeside-dental");
    const std::string liu = practiceId("liu-dental-group-downtown");
    store_.practices.assign({
        {practiceId("reyes-family-dentistry"), "Reyes Family Dentistry", "120 Main St", "Ann Arbor", "MI", "48104",
         "qv-place-reyes-family-dentistry", std::nullopt, 1, std::nullopt, 42.2808, -83.7430, "7345550100"},
        // Grace Liu's chain: Downtown is its head, Bellevue and Fremont its other locations.
        {liu, "Liu Dental Group Downtown", "1200 5th Ave", "Seattle", "WA", "98101", "qv-place-liu-downtown",
         std::nullopt, 3, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {practiceId("liu-dental-group-bellevue"), "Liu Dental Group Bellevue", "10500 NE 8th St", "Bellevue", "WA",
         "98004", "qv-place-liu-bellevue", liu, 1, "Bellevue", 47.6169, -122.2010, "4255550112"},
        {practiceId("liu-dental-group-fremont"), "Liu Dental Group Fremont", "2101 N Northlake Way", "Seattle", "WA",
         "98103", "qv-place-liu-fremont", liu, 1, "Fremont", 47.6480, -122.3340, "2065550111"},
        // Where Dana Reyes was a partner before she opened her own practice.
        {practiceId("kerrytown-dental-associates"), "Kerrytown Dental Associates", "415 N Fifth Ave", "Ann Arbor", "MI",
         "48104", std::nullopt, std::nullopt, 1, std::nullopt, std::nullopt, std::nullopt, "7345550300"},
        // A chain: the head and two locations of the same name.
        {lakeside, "Lakeside Dental", "200 E Huron St", "Ann Arbor", "MI", "48104", std::nullopt, std::nullopt, 3,
         std::nullopt, std::nullopt, std::nullopt, "7345550200"},
        {practiceId("lakeside-dental-ypsilanti"), "Lakeside Dental", "15 N Washington St", "Ypsilanti", "MI", "48197",
         std::nullopt, lakeside, 1, "Ypsilanti", std::nullopt, std::nullopt, "7345550201"},
        {practiceId("lakeside-dental-saline"), "Lakeside Dental", "100 W Michigan Ave", "Saline", "MI", "48176",
         std::nullopt, lakeside, 1, "Saline", std::nullopt, std::nullopt, "7345550202"},
        // Two unrelated practices of one name in one state.
        {practiceId("lone-star-smiles-austin"), "Lone Star Smiles", "600 Congress Ave", "Austin", "TX", "78701",
         std::nullopt, std::nullopt, 1, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {practiceId("lone-star-smiles-houston"), "Lone Star Smiles", "901 Bagby St", "Houston", "TX", "77002",
         std::nullopt, std::nullopt, 1, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        // Known by name only.
        {practiceId("mobile-dental-care"), "Mobile Dental Care", "", std::nullopt, std::nullopt, "", std::nullopt,
         std::nullopt, 1, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    });
}

void PracticesApi::addRoutes(Router& router) {
    router.addReading("POST", "/api/practices/search", Access::member(), [this](ApiRequest& r) { return search(r); });
    router.add("POST", "/api/practices/create-or-link", Access::member(),
               [this](ApiRequest& r) { return createOrLink(r); });
    router.addReading("GET", "/api/practices/chain-locations", Access::member(),
                      [this](ApiRequest& r) { return chainLocations(r); });
}

ApiReply PracticesApi::search(const ApiRequest& request) const {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    auto query = body->find("query");
    if (query == body->end() || !query->is_string() || platform::asciiTrim(query->get<std::string>()).empty())
        return invalidField("query", "query must be non-blank text.");
    std::int64_t limit = 20;
    if (auto l = body->find("limit"); l != body->end() && !l->is_null()) {
        if (!l->is_number_integer() || l->get<std::int64_t>() < 1 || l->get<std::int64_t>() > 50)
            return invalidField("limit", "limit must be a whole number from 1 to 50.");
        limit = l->get<std::int64_t>();
    }
    bool withPlaces = false;
    if (auto g = body->find("include_google_suggestions"); g != body->end() && !g->is_null()) {
        if (!g->is_boolean()) return invalidField("include_google_suggestions", "include_google_suggestions must be true or false.");
        withPlaces = g->get<bool>();
    }
    const std::vector<std::string> words = queryWords(query->get<std::string>());
    Json practices = Json::array();
    for (const StoredPractice& p : store_.practices) {
        if (static_cast<std::int64_t>(practices.size()) >= limit) break;
        if (holdsEvery(words, practiceText(p))) practices.push_back(practiceJson(p));
    }
    Json suggestions = Json::array();
    if (withPlaces) {
        for (const GazetteerPlace* place : placesMatching(query->get<std::string>(), 5)) {
            // The gazetteer's places with opening hours are its practices.
            Json types = place->hours != PlaceHours::none ? Json::array({"dentist", "health", "establishment"})
                                                          : Json::array({"point_of_interest", "establishment"});
            suggestions.push_back(Json{{"place_id", place->placeId},
                                       {"name", place->name},
                                       {"formatted_address", place->formattedAddress()},
                                       {"types", std::move(types)}});
        }
        for (const ExtraPlace& place : kExtraPlaces) {
            if (holdsEvery(words, std::string(place.name) + " " + place.address))
                suggestions.push_back(Json{{"place_id", place.placeId},
                                           {"name", place.name},
                                           {"formatted_address", place.address},
                                           {"types", Json::array({place.type, "establishment"})}});
        }
    }
    return jsonReply(Json{{"success", true},
                          {"data", {{"practices", std::move(practices)}, {"google_suggestions", std::move(suggestions)}}}});
}

ApiReply PracticesApi::createOrLink(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    auto placeId = body->find("google_place_id");
    if (placeId == body->end() || !placeId->is_string()) return invalidField("google_place_id", "google_place_id must be text.");
    auto data = body->find("practice_data");
    if (data == body->end() || !data->is_object()) return invalidField("practice_data", "practice_data must be an object.");
    auto name = data->find("name");
    if (name == data->end() || !name->is_string() || platform::asciiTrim(name->get<std::string>()).empty())
        return invalidField("practice_data.name", "The practice needs a name.");
    for (const char* key : {"address", "city", "state", "postal_code", "country", "google_place_id"}) {
        auto it = data->find(key);
        if (it != data->end() && !it->is_null() && !it->is_string())
            return invalidField(std::string("practice_data.") + key, std::string(key) + " must be text or null.");
    }
    for (const char* key : {"latitude", "longitude"}) {
        auto it = data->find(key);
        if (it != data->end() && !it->is_null() && !it->is_number())
            return invalidField(std::string("practice_data.") + key, std::string(key) + " must be a number or null.");
    }
    auto relation = body->find("relationship_type");
    if (relation == body->end() || !relation->is_string() || !oneOf(kPracticeRelations, relation->get<std::string>()))
        return invalidField("relationship_type", "relationship_type must be a known relationship.");
    auto current = body->find("is_current");
    if (current == body->end() || !current->is_boolean()) return invalidField("is_current", "is_current must be true or false.");
    for (const char* key : {"start_date", "end_date", "role_type"}) {
        auto it = body->find(key);
        if (it != body->end() && !it->is_null() && !it->is_string())
            return invalidField(key, std::string(key) + " must be text.");
    }
    auto text = [&](const char* key) -> std::optional<std::string> {
        auto it = data->find(key);
        return it != data->end() && it->is_string() && !it->get<std::string>().empty()
                   ? std::optional<std::string>(it->get<std::string>())
                   : std::nullopt;
    };
    const std::string place = placeId->get<std::string>();
    const std::string practiceName = platform::asciiTrim(name->get<std::string>());
    const std::optional<std::string> city = text("city");
    const StoredPractice* found = nullptr;
    for (const StoredPractice& p : store_.practices) {
        const bool samePlace = !place.empty() && p.googlePlaceId == place;
        const bool sameName = platform::asciiLower(p.name) == platform::asciiLower(practiceName) &&
                              platform::asciiLower(p.city.value_or("")) == platform::asciiLower(city.value_or(""));
        if (samePlace || sameName) {
            found = &p;
            break;
        }
    }
    if (found) return jsonReply(Json{{"success", true}, {"created", false}, {"practice", practiceJson(*found)}});
    StoredPractice p;
    p.id = demoId("practice", platform::asciiLower(practiceName) + "#" + std::to_string(store_.practices.size()));
    p.name = practiceName;
    p.address1 = text("address").value_or("");
    p.city = city;
    p.state = text("state");
    p.postalCode = text("postal_code").value_or("");
    if (!place.empty()) p.googlePlaceId = place;
    for (auto [key, field] : {std::pair{"latitude", &p.latitude}, std::pair{"longitude", &p.longitude}}) {
        auto it = data->find(key);
        if (it != data->end() && it->is_number()) *field = it->get<double>();
    }
    store_.practices.push_back(p);
    auto skip = body->find("skip_relationship_creation");
    if (skip == body->end() || !skip->is_boolean() || !skip->get<bool>()) {
        StoredOrganizationMembership m{demoId("practice-relationship", request.memberId + "-" + p.id), request.memberId,
                                       p.id, roleOfPracticeRelation(relation->get<std::string>())};
        m.relationshipType = relation->get<std::string>();
        m.isCurrent = current->get<bool>();
        addPracticeRelationship(stores_, std::move(m));
    }
    return jsonReply(Json{{"success", true}, {"created", true}, {"practice", practiceJson(p)}}, 201);
}

ApiReply PracticesApi::chainLocations(const ApiRequest& request) const {
    const std::string parent = request.queryValue("parent_organization_id").value_or("");
    if (parent.empty()) return invalidField("parent_organization_id", "parent_organization_id is required.");
    const StoredPractice* head = store_.practice(parent);
    if (!head) return notFound("No such practice.");
    Json practices = Json::array();
    for (const StoredPractice& p : store_.practices)
        if (p.parentOrganizationId == parent) practices.push_back(practiceJson(p));
    return jsonReply(Json{{"success", true}, {"practices", std::move(practices)}});
}

}  // namespace quorvane::devserver
