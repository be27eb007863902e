#include "devserver/areas/dental_schools/dental_schools_api.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "devserver/areas/cdt/cdt_api.h"
#include "devserver/server/demo_seed.h"
#include "devserver/server/grpc_services.h"
#include "devserver/server/store.h"
#include "platform/base/ascii.h"

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;

// A whole number in [low, high], or `fallback` when absent; none when malformed.
std::optional<int> schoolQueryNumber(const std::optional<std::string>& text, int fallback, int low, int high) {
    if (!text) return fallback;
    if (text->empty() || text->size() > 6 || !std::all_of(text->begin(), text->end(), ::isdigit)) return std::nullopt;
    int n = std::stoi(*text);
    if (n < low || n > high) return std::nullopt;
    return n;
}

struct SeededSchool {
    const char* shortName;
    const char* name;
    const char* city;
    const char* state;
    const char* type;
    int established;
    double latitude;
    double longitude;
};

Json schoolRecord(const std::string& id, const std::string& name, std::optional<std::string> shortName,
                  const std::string& city, const std::string& state, const std::string& type, int established,
                  std::optional<std::pair<double, double>> where, bool withCountry) {
    Json s = Json::object();
    s["id"] = id;
    s["name"] = name;
    s["short_name"] = shortName ? Json(*shortName) : Json(nullptr);
    s["city"] = city;
    s["state"] = state;
    if (withCountry) s["country"] = "United States";
    s["website"] = nullptr;
    s["address"] = nullptr;
    s["institution_type"] = type;
    s["established_year"] = established;
    s["accreditation_body"] = "CODA";
    s["accreditation_status"] = "accredited";
    s["is_active"] = true;
    s["created_at"] = "2024-01-15T09:00:00Z";
    s["updated_at"] = "2025-06-01T12:00:00Z";
    s["latitude"] = where ? Json(where->first) : Json(nullptr);
    s["longitude"] = where ? Json(where->second) : Json(nullptr);
    s["place_id"] = nullptr;
    s["geocoded_at"] = where ? Json("2025-06-01T12:00:00Z") : Json(nullptr);
    s["geocoding_status"] = where ? Json("ok") : Json(nullptr);
    return s;
}

}  // namespace

std::string dentalSchoolId(std::string_view shortName) { return demoId("dental-school", shortName); }

std::vector<const Json*> dentalSchoolsMatching(const DentalSchoolStore& store, const std::string& search) {
    const std::string text = platform::asciiLower(search);
    std::vector<const Json*> out;
    for (const Json& school : store.schools) {
        bool keep = text.empty();
        for (const char* key : {"name", "short_name", "city", "state"}) {
            if (keep) break;
            auto it = school.find(key);
            keep = it != school.end() && it->is_string() &&
                   platform::asciiLower(it->get<std::string>()).find(text) != std::string::npos;
        }
        if (keep) out.push_back(&school);
    }
    return out;
}

const Json* dentalSchoolById(const DentalSchoolStore& store, const std::string& id) {
    for (const Json& school : store.schools)
        if (school.value("id", "") == id) return &school;
    return nullptr;
}

DentalSchoolsApi::DentalSchoolsApi(AreaContext& context) : store_(context.store.part<DentalSchoolStore>()) {}

// The schools the seeded members attend or teach at come first; the app's
// school e-mail domains (data/dental_school_domains.json) name the same
// schools. Generated ones fill the directory to 250; every seventh has no
// short name, every eleventh no country, every fifth no coordinates.
void DentalSchoolsApi::seed(const SeedOptions&) {
    const SeededSchool schools[] = {
        {"umich", "University of Michigan School of Dentistry", "Ann Arbor", "MI", "public", 1875, 42.2808, -83.7430},
        {"ucsf", "UCSF School of Dentistry", "San Francisco", "CA", "public", 1881, 37.7631, -122.4586},
        {"harvard", "Harvard School of Dental Medicine", "Boston", "MA", "private", 1867, 42.3359, -71.1032},
        {"columbia", "Columbia University College of Dental Medicine", "New York", "NY", "private", 1916, 40.8404, -73.9420},
        {"uw", "University of Washington School of Dentistry", "Seattle", "WA", "public", 1945, 47.6505, -122.3085},
        {"highpoint", "High Point University Workman School of Dental Medicine", "High Point", "NC", "private", 2022,
         35.9726, -79.9956},
    };
    for (const SeededSchool& s : schools) {
        store_.schools.push_back(schoolRecord(dentalSchoolId(s.shortName), s.name, std::string(s.shortName), s.city,
                                              s.state, s.type, s.established, std::make_pair(s.latitude, s.longitude),
                                              true));
    }
    const char* cities[][2] = {{"Austin", "TX"},   {"Denver", "CO"},   {"Portland", "OR"}, {"Omaha", "NE"},
                               {"Richmond", "VA"}, {"Tucson", "AZ"},   {"Madison", "WI"},  {"Raleigh", "NC"},
                               {"Boise", "ID"},    {"Lexington", "KY"}, {"Dayton", "OH"},  {"Fresno", "CA"}};
    for (std::size_t n = store_.schools.size() + 1; n <= kDentalSchoolCount; ++n) {
        char number[8];
        std::snprintf(number, sizeof number, "%03zu", n);
        const auto& place = cities[n % (sizeof cities / sizeof cities[0])];
        const std::string name = std::string(place[0]) + " College of Dental Medicine " + number;
        std::optional<std::string> shortName;
        if (n % 7 != 0) shortName = std::string("DM") + number;
        std::optional<std::pair<double, double>> where;
        if (n % 5 != 0) where = std::make_pair(30.0 + static_cast<double>(n % 17), -80.0 - static_cast<double>(n % 40));
        store_.schools.push_back(schoolRecord(dentalSchoolId(std::string("gen") + number), name, shortName, place[0],
                                              place[1], n % 2 == 0 ? "public" : "private", 1900 + static_cast<int>(n % 120),
                                              where, n % 11 != 0));
    }
}

void DentalSchoolsApi::addRoutes(Router& router) {
    router.add("GET", "/public/dental-schools", Access::open(), [this](ApiRequest& r) { return search(r); });
    router.add("GET", "/public/dental-schools/:id", Access::open(), [this](ApiRequest& r) { return byId(r); });
}

// Served by the reference service beside the CDT methods (cdt/reference_service.cpp).
void DentalSchoolsApi::addGrpc(GrpcServices& services) {
    services.addService(
        cdt_methods::kReferenceService, {{"ListDentalSchools", Access::open()}, {"GetDentalSchool", Access::open()}},
        [](const GrpcServices&, Store&, const Clock&) { return std::shared_ptr<grpc::Service>(); });
}

// Answers 200 with the list whatever "If-None-Match" says: the directory
// keeps no versions to compare.
ApiReply DentalSchoolsApi::search(const ApiRequest& request) const {
    const auto limit = schoolQueryNumber(request.queryValue("limit"), 50, 1, 500);
    const auto offset = schoolQueryNumber(request.queryValue("offset"), 0, 0, 100000);
    if (!limit || !offset) return invalidRequest("limit and offset must be whole numbers.");
    const auto matches = dentalSchoolsMatching(store_, request.queryValue("search").value_or(""));
    Json data = Json::array();
    for (std::size_t i = static_cast<std::size_t>(*offset); i < matches.size() && data.size() < static_cast<std::size_t>(*limit); ++i) {
        data.push_back(*matches[i]);
    }
    return jsonReply(Json{{"data", data}, {"total", matches.size()}});
}

ApiReply DentalSchoolsApi::byId(const ApiRequest& request) const {
    const Json* school = dentalSchoolById(store_, request.param("id"));
    if (school == nullptr) return notFound("No dental school with that id.");
    return jsonReply(Json{{"data", *school}});
}

}  // namespace quorvane::devserver
