#include "devserver/areas/dental_schools/dental_schools_api.h"

#include <algorithm>
#include <cctype>

#include "devserver/server/demo_seed.h"
#include "devserver/server/store.h"
#include "platform/base/ascii.h"

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;

// A whole number in [low, high], or `fallback` when absent; none when malformed.
std::optional<int> number(const std::optional<std::string>& text, int fallback, int low, int high) {
    if (!text) return fallback;
    if (text->empty() || text->size() > 6 || !std::all_of(text->begin(), text->end(), ::isdigit)) return std::nullopt;
    int n = std::stoi(*text);
    if (n < low || n > high) return std::nullopt;
    return n;
}

}  // namespace

std::string dentalSchoolId(std::string_view shortName) { return demoId("dental-school", shortName); }

DentalSchoolsApi::DentalSchoolsApi(AreaContext& context) : store_(context.store.part<DentalSchoolStore>()) {}

// The schools the seeded members attend or teach at, and a few more. The
// app's school e-mail domains (data/dental_school_domains.json) name the
// same schools.
void DentalSchoolsApi::seed(const SeedOptions&) {
    struct School {
        const char* shortName;
        const char* name;
        const char* city;
        const char* state;
    };
    const School schools[] = {
        {"umich", "University of Michigan School of Dentistry", "Ann Arbor", "MI"},
        {"ucsf", "UCSF School of Dentistry", "San Francisco", "CA"},
        {"harvard", "Harvard School of Dental Medicine", "Boston", "MA"},
        {"columbia", "Columbia University College of Dental Medicine", "New York", "NY"},
        {"uw", "University of Washington School of Dentistry", "Seattle", "WA"},
        {"highpoint", "High Point University Workman School of Dental Medicine", "High Point", "NC"},
    };
    for (const School& s : schools) {
        store_.schools.push_back({{"id", dentalSchoolId(s.shortName)},
                                  {"name", s.name},
                                  {"city", s.city},
                                  {"state", s.state},
                                  {"location", std::string(s.city) + ", " + s.state}});
    }
}

void DentalSchoolsApi::addRoutes(Router& router) {
    router.add("GET", "/public/dental-schools", Access::open(), [this](ApiRequest& r) { return search(r); });
}

ApiReply DentalSchoolsApi::search(const ApiRequest& request) const {
    const auto limit = number(request.queryValue("limit"), 50, 1, 500);
    const auto offset = number(request.queryValue("offset"), 0, 0, 100000);
    if (!limit || !offset) return invalidRequest("limit and offset must be whole numbers.");
    const std::string text = platform::asciiLower(request.queryValue("search").value_or(""));
    std::vector<Json> matches;
    for (const Json& school : store_.schools) {
        if (text.empty() || platform::asciiLower(school["name"].get<std::string>()).find(text) != std::string::npos) {
            matches.push_back(school);
        }
    }
    Json data = Json::array();
    for (std::size_t i = static_cast<std::size_t>(*offset); i < matches.size() && data.size() < static_cast<std::size_t>(*limit); ++i) {
        data.push_back(matches[i]);
    }
    return jsonReply(Json{{"data", data}, {"total", matches.size()}});
}

}  // namespace quorvane::devserver
