#include "devserver/areas/npi/npi_api.h"

#include <algorithm>
#include <cstdint>

#include "devserver/server/demo_seed.h"
#include "devserver/server/store.h"
#include "platform/base/ascii.h"

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;

bool tenDigits(const std::string& npi) {
    return npi.size() == 10 && std::all_of(npi.begin(), npi.end(), [](char c) { return c >= '0' && c <= '9'; });
}

const char* const kRelationshipTypes[] = {"owner",    "partner",       "associate",
                                          "employee", "past_employee", "interested_in"};

bool knownRelationship(const std::string& type) {
    return std::any_of(std::begin(kRelationshipTypes), std::end(kRelationshipTypes),
                       [&](const char* t) { return type == t; });
}

// A text member that must be there and not be blank.
bool filledText(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return false;
    const std::string& t = it->get_ref<const std::string&>();
    return t.find_first_not_of(" \t") != std::string::npos;
}

// Absent, null or of the given kind.
bool optionalOf(const Json& object, const char* key, bool (Json::*kind)() const noexcept) {
    auto it = object.find(key);
    return it == object.end() || it->is_null() || ((*it).*kind)();
}

std::string lowerKey(const std::string& name, const std::string& address, const std::string& city,
                     const std::string& state) {
    return platform::asciiLower(name + "|" + address + "|" + city + "|" + state);
}

}  // namespace

std::optional<std::string> checkedNpi(std::string_view text) {
    std::string digits;
    for (char c : text) {
        if (c >= '0' && c <= '9') digits += c;
        else if (c != ' ' && c != '-') return std::nullopt;
    }
    if (digits.size() != 10) return std::nullopt;
    int sum = 24;  // the digits of the prefix 80840
    for (int i = 0; i < 9; ++i) {
        int digit = digits[static_cast<std::size_t>(i)] - '0';
        if (i % 2 == 0) {
            digit *= 2;
            if (digit > 9) digit -= 9;
        }
        sum += digit;
    }
    if (digits[9] - '0' != (10 - sum % 10) % 10) return std::nullopt;
    return digits;
}

std::string npiPracticeId(std::string_view shortName) { return practiceId(shortName); }

NpiApi::NpiApi(AreaContext& context)
    : stores_(context.store),
      store_(context.store.part<NpiStore>()),
      practices_(context.store.part<PracticeStore>()),
      organizations_(context.store.part<OrganizationStore>()) {}

void NpiApi::seed(const SeedOptions&) {
    store_.records.assign({
        {"1234567893", demoMemberId("dana-reyes"), "DANA", "REYES", "DDS", "120 MAIN ST", "ANN ARBOR", "MI", "481041234",
         "7345550100", "1223G0001X", "Dentist, General Practice", "D-10442"},
        {"1987654328", demoMemberId("marcus-chen"), "MARCUS", "CHEN", "DMD", "455 MARKET ST", "SAN FRANCISCO", "CA",
         "94105", "4155550199", "1223E0200X", "Dentist, Endodontics", "E-55120"},
        {"1122334455", demoMemberId("priya-natarajan"), "PRIYA", "NATARAJAN", "DDS, MS", "9 BEACON ST", "BOSTON", "MA",
         "02108", "6175550143", "1223X0400X", "Dentist, Orthodontics", "O-7781"},
        // Five addresses, the mailing one second: a practice owner with four offices.
        {"1554433221", demoMemberId("grace-liu"), "GRACE", "LIU", "DDS", "", "", "", "", "", "1223G0001X",
         "Dentist, General Practice", "G-20931",
         {{"LOCATION", "1200 5TH AVE", "SEATTLE", "WA", "981011234", "2065550110"},
          {"MAILING", "400 BROAD ST", "SEATTLE", "WA", "98109", "2065550100"},
          {"LOCATION", "2101 N NORTHLAKE WAY", "SEATTLE", "WA", "98103", "206-555-0111"},
          {"LOCATION", "10500 NE 8TH ST", "BELLEVUE", "WA", "98004", "(425) 555-0112"},
          {"LOCATION", "3000 LANDERHOLM CIR SE", "BELLEVUE", "WA", "98007", "4255550113"}}},
        // Listed without any address.
        {"1665544338", demoMemberId("sam-okafor"), "SAM", "OKAFOR", "DMD", "", "", "", "", "", "1223P0221X",
         "Dentist, Pediatric Dentistry", "P-11873", {}, true},
        // A licensed dentist with no account yet: the invitations area's
        // newcomer, whose invitation offers this number.
        {"1765432103", "", "ROSA", "ALVAREZ", "DDS", "88 ELM ST", "PORTLAND", "OR", "97205", "5035550177",
         "1223G0001X", "Dentist, General Practice", "D-30518"},
        // Applicants, not members: a general dentist whose record holds
        // neither credentials, licence nor phone, and a resident without a phone.
        {"1776655445", "", "AVERY", "QUINN", "", "77 ELM ST", "DETROIT", "MI", "48201", "", "1223G0001X",
         "Dentist, General Practice", ""},
        {"1887766552", "", "JORDAN", "PATEL", "DDS", "1500 E MEDICAL CENTER DR", "ANN ARBOR", "MI", "48109", "",
         "1223G0001X", "Dentist, General Practice", "R-33017"},
        // An applicant's record with two practices and a separate mailing address.
        {"1667788990", "", "MORGAN", "ELLIS", "DDS", "500 S STATE ST", "ANN ARBOR", "MI", "48109", "7345550150",
         "1223G0001X", "Dentist, General Practice", "D-20417",
         {{"LOCATION", "500 S STATE ST", "ANN ARBOR", "MI", "48109", "7345550150"},
          {"MAILING", "PO BOX 2200", "ANN ARBOR", "MI", "48106", ""},
          {"LOCATION", "3900 JACKSON RD", "ANN ARBOR", "MI", "48103", "7345550151"}}},
        // For the administrators' invitations, people with no account: a
        // dentist whose credential the registry writes with dots, a
        // hygienist, and a record that gives no name.
        {"1334455668", "", "TERESA", "WONG", "D.M.D.", "21 LAKE ST", "CHICAGO", "IL", "60601", "3125550164",
         "1223G0001X", "Dentist, General Practice", "D-40912"},
        {"1221133444", "", "MIA", "SANTOS", "RDH", "310 PINE ST", "DENVER", "CO", "80202", "3035550181", "124Q00000X",
         "Dental Hygienist", "H-11820"},
        {"1778899009", "", "", "", "", "9 HILL RD", "BOISE", "ID", "83702", "", "1223G0001X",
         "Dentist, General Practice", ""},
    });
    // The members' practices and relationships are the practices area's seed.
}

void NpiApi::addRoutes(Router& router) {
    router.add("GET", "/api/npi/validate", Access::member(), [this](ApiRequest& r) { return validate(r); });
    router.add("GET", "/public/npi/:npi", Access::open(), [this](ApiRequest& r) { return publicLookup(r); });
    router.add("POST", "/api/practices/import-from-npi", Access::member(),
               [this](ApiRequest& r) { return importFromNpi(r); });
    router.addReading("POST", "/api/npi/check-linked", Access::member(),
                      [this](ApiRequest& r) { return checkLinked(r); });
}

const NpiRegistryRecord* NpiApi::record(const std::string& npi) const {
    for (const auto& r : store_.records)
        if (r.npi == npi) return &r;
    return nullptr;
}

// The registry's own result format, relayed.
ApiReply NpiApi::validate(const ApiRequest& request) const {
    const std::string npi = request.queryValue("npi").value_or("");
    if (!tenDigits(npi)) return invalidRequest("npi must be exactly 10 digits.");
    const NpiRegistryRecord* r = record(npi);
    if (!r) return jsonReply(Json{{"result_count", 0}, {"results", Json::array()}});
    Json taxonomy{{"code", r->taxonomyCode}, {"desc", r->taxonomyDesc}, {"primary", true},
                  {"state", r->state},       {"license", r->license}};
    auto address = [](const NpiRegistryAddress& a) {
        return Json{{"address_purpose", a.purpose}, {"address_1", a.address1}, {"address_2", ""},
                    {"city", a.city},               {"state", a.state},      {"postal_code", a.postalCode},
                    {"telephone_number", a.phone}};
    };
    Json addresses = Json::array();
    if (!r->addresses.empty()) {
        for (const NpiRegistryAddress& a : r->addresses) addresses.push_back(address(a));
    } else if (!r->noAddress) {
        NpiRegistryAddress practice{"LOCATION", r->address1, r->city, r->state, r->postalCode, r->phone};
        addresses.push_back(address(practice));
        practice.purpose = "MAILING";
        addresses.push_back(address(practice));
    }
    Json result{{"number", r->npi},
                {"basic", {{"first_name", r->firstName}, {"last_name", r->lastName}, {"credential", r->credential}}},
                {"addresses", std::move(addresses)},
                {"practiceLocations", Json::array()},
                {"taxonomies", Json::array({taxonomy})}};
    return jsonReply(Json{{"result_count", 1}, {"results", Json::array({result})}});
}

// The flat form of the public route.
ApiReply NpiApi::publicLookup(const ApiRequest& request) const {
    const std::string npi = request.param("npi");
    if (!tenDigits(npi)) return invalidRequest("npi must be exactly 10 digits.");
    const NpiRegistryRecord* r = record(npi);
    if (!r) return jsonReply(Json{{"success", true}, {"data", {{"found", false}, {"npi", npi}}}});
    // The flat form carries the first practice address only.
    NpiRegistryAddress first{"LOCATION", r->address1, r->city, r->state, r->postalCode, r->phone};
    for (const NpiRegistryAddress& a : r->addresses) {
        if (platform::asciiLower(a.purpose) != "mailing") {
            first = a;
            break;
        }
    }
    Json data{{"found", true},
              {"npi", r->npi},
              {"firstName", r->firstName},
              {"lastName", r->lastName},
              {"credential", r->credential},
              {"specialty", r->taxonomyDesc},
              {"practiceAddress1", first.address1},
              {"practiceAddress2", ""},
              {"city", first.city},
              {"state", first.state},
              {"practicePostalCode", first.postalCode},
              {"practicePhone", first.phone},
              {"taxonomies", Json::array({{{"code", r->taxonomyCode},
                                           {"desc", r->taxonomyDesc},
                                           {"primary", true},
                                           {"state", r->state},
                                           {"license", r->license}}})}};
    return jsonReply(Json{{"success", true}, {"data", std::move(data)}});
}

ApiReply NpiApi::importFromNpi(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    auto locations = body->find("locations");
    if (locations == body->end() || !locations->is_array() || locations->empty())
        return invalidRequest("locations must be a non-empty list.");
    for (const char* flag : {"create_locations", "per_location_roles"}) {
        auto it = body->find(flag);
        if (it == body->end() || !it->is_boolean() || !it->get<bool>())
            return invalidRequest(std::string(flag) + " must be true.");
    }
    for (const Json& l : *locations) {
        if (!l.is_object() || !filledText(l, "practice_name") || !filledText(l, "address_line1") ||
            !filledText(l, "city") || !filledText(l, "state"))
            return invalidRequest("Each location needs practice_name, address_line1, city and state.");
        auto type = l.find("relationship_type");
        if (type == l.end() || !type->is_string() || !knownRelationship(type->get<std::string>()))
            return invalidRequest("Each location needs a known relationship_type.");
        auto current = l.find("is_current");
        if (current == l.end() || !current->is_boolean()) return invalidRequest("is_current must be true or false.");
        if (!optionalOf(l, "start_date", &Json::is_string) || !optionalOf(l, "end_date", &Json::is_string) ||
            !optionalOf(l, "latitude", &Json::is_number) || !optionalOf(l, "longitude", &Json::is_number))
            return invalidRequest("Dates must be text and coordinates numbers.");
    }

    Json imported = Json::array(), skipped = Json::array();
    std::int64_t created = 0, linked = 0, relationships = 0;
    for (const Json& l : *locations) {
        const std::string name = l["practice_name"].get<std::string>();
        const std::string address = l["address_line1"].get<std::string>();
        const std::string city = l["city"].get<std::string>();
        const std::string state = l["state"].get<std::string>();
        const std::string key = lowerKey(name, address, city, state);
        auto practice = std::find_if(practices_.practices.begin(), practices_.practices.end(), [&](const StoredPractice& p) {
            return lowerKey(p.name, p.address1, p.city.value_or(""), p.state.value_or("")) == key;
        });
        std::string action = "linked_existing";
        if (practice == practices_.practices.end()) {
            const std::string id = demoId("practice", key + "#" + std::to_string(practices_.practices.size()));
            StoredPractice made;
            made.id = id;
            made.name = name;
            made.address1 = address;
            made.city = city;
            made.state = state;
            practices_.practices.push_back(std::move(made));
            practice = std::prev(practices_.practices.end());
            action = "created_new";
            ++created;
        } else {
            ++linked;
        }
        const std::string practiceId = practice->id;
        auto existing = std::find_if(organizations_.memberships.begin(), organizations_.memberships.end(),
                                     [&](const StoredOrganizationMembership& r) {
                                         return r.relationshipType && r.memberId == request.memberId &&
                                                r.organizationId == practiceId;
                                     });
        if (existing != organizations_.memberships.end()) {
            skipped.push_back({{"location_id", nullptr},
                               {"practice_id", practiceId},
                               {"relationship_id", existing->id},
                               {"practice_name", name},
                               {"action", "already_linked"},
                               {"is_primary_practice", false},
                               {"location_skipped", true}});
            continue;
        }
        const std::string relationshipId =
            demoId("practice-relationship", request.memberId + "-" + practiceId);
        const std::string relation = l["relationship_type"].get<std::string>();
        StoredOrganizationMembership made{relationshipId, request.memberId, practiceId, roleOfPracticeRelation(relation)};
        made.relationshipType = relation;
        made.isCurrent = l["is_current"].get<bool>();
        for (auto [key, field] : {std::pair{"start_date", &made.startDate}, std::pair{"end_date", &made.endDate}})
            if (auto it = l.find(key); it != l.end() && it->is_string()) *field = it->get<std::string>();
        addPracticeRelationship(stores_, std::move(made));
        ++relationships;
        imported.push_back({{"location_id", demoId("practice-location", practiceId)},
                            {"practice_id", practiceId},
                            {"relationship_id", relationshipId},
                            {"practice_name", name},
                            {"action", action},
                            {"is_primary_practice", relationships == 1},
                            {"location_skipped", false}});
    }
    Json summary{{"total", locations->size()},
                 {"practices_created", created},
                 {"practices_linked", linked},
                 {"locations_created", created},
                 {"locations_skipped", skipped.size()},
                 {"relationships_created", relationships},
                 {"errors", 0}};
    return jsonReply(Json{{"success", true},
                          {"data",
                           {{"imported", std::move(imported)},
                            {"skipped_locations", std::move(skipped)},
                            {"errors", Json::array()},
                            {"summary", std::move(summary)}}}});
}

// Matched by street, city and state (blanks and ASCII case ignored)
// against the practices the acting member holds a relationship to.
ApiReply NpiApi::checkLinked(const ApiRequest& request) const {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    auto locations = body->find("locations");
    if (locations == body->end() || !locations->is_array())
        return invalidField("locations", "locations must be a list.");
    if (locations->size() > 100) return invalidField("locations", "At most 100 locations.");
    auto key = [](const Json& l, const char* field) {
        auto it = l.find(field);
        return it != l.end() && it->is_string() ? platform::asciiLower(platform::asciiTrim(it->get<std::string>()))
                                                : std::string();
    };
    Json answers = Json::array();
    for (const Json& l : *locations) {
        if (!l.is_object()) return invalidField("locations", "Each location must be an object.");
        for (const char* field : {"practice_name", "address_line1", "address_line2", "city", "state", "postal_code",
                                  "country", "google_place_id", "phone"}) {
            auto it = l.find(field);
            if (it != l.end() && !it->is_null() && !it->is_string())
                return invalidField(field, std::string(field) + " must be text or null.");
        }
        Json memberships = Json::array();
        Json practice = nullptr;
        for (const StoredOrganizationMembership& r : organizations_.memberships) {
            if (r.memberId != request.memberId || !r.relationshipType) continue;
            const StoredPractice* p = practices_.practice(r.organizationId);
            if (!p || key(l, "address_line1").empty() ||
                platform::asciiLower(p->address1) != key(l, "address_line1") ||
                platform::asciiLower(p->city.value_or("")) != key(l, "city") ||
                platform::asciiLower(p->state.value_or("")) != key(l, "state"))
                continue;
            if (practice.is_null())
                practice = Json{{"practice_id", p->id},     {"practice_name", p->name}, {"organization_id", p->id},
                                {"address_line1", p->address1}, {"city", p->city.value_or("")}, {"state", p->state.value_or("")}};
            memberships.push_back(Json{{"membership_id", r.id},
                                       {"role_type", *r.relationshipType},
                                       {"is_current", r.isCurrent},
                                       {"is_primary", memberships.empty()},
                                       {"start_date", r.startDate ? Json(*r.startDate) : Json(nullptr)},
                                       {"title", r.title ? Json(*r.title) : Json(nullptr)}});
        }
        const bool linked = !memberships.empty();
        answers.push_back(Json{{"is_already_linked", linked},
                               {"match_type", linked ? Json("address") : Json(nullptr)},
                               {"match_confidence", linked ? Json("high") : Json(nullptr)},
                               {"existing_practice", practice},
                               {"existing_membership", linked ? memberships.front() : Json(nullptr)},
                               {"existing_memberships", memberships}});
    }
    return jsonReply(Json{{"success", true}, {"data", {{"locations", std::move(answers)}}}});
}

}  // namespace quorvane::devserver
