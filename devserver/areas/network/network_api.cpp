#include "devserver/areas/network/network_api.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "devserver/server/demo_seed.h"
#include "devserver/server/store.h"
#include "platform/base/ascii.h"

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::size_t kRosterPageSize = 20;

std::string rosterText(const Json& record, const char* key) {
    auto it = record.find(key);
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::optional<int> rosterYear(const Json& record, const char* key) {
    auto it = record.find(key);
    if (it == record.end() || !it->is_number_integer()) return std::nullopt;
    return it->get<int>();
}

bool wholeNumber(const std::string& t) {
    return !t.empty() && t.size() <= 6 && std::all_of(t.begin(), t.end(), [](unsigned char c) { return std::isdigit(c); });
}

std::string trimmedRosterText(std::string t) {
    const auto blank = [](unsigned char c) { return std::isspace(c); };
    t.erase(t.begin(), std::find_if_not(t.begin(), t.end(), blank));
    t.erase(std::find_if_not(t.rbegin(), t.rend(), blank).base(), t.end());
    return t;
}

// Whether `record` is in the roster, and the class year it is in it with.
struct RosterMatch {
    bool matches = false;
    std::optional<int> year;
};

RosterMatch matchOf(const Json& record, const std::string& attribute, const std::string& value,
                    const std::string& state) {
    if (attribute == "residency") {
        if (rosterText(record, "residencyProgram") == value) return {true, rosterYear(record, "residencyGraduationYear")};
        if (rosterText(record, "additionalResidencyProgram") == value)
            return {true, rosterYear(record, "additionalResidencyGraduationYear")};
        return {};
    }
    if (attribute == "school") {
        if (rosterText(record, "dentalSchoolId") != value) return {};
        return {true, rosterYear(record, "graduationYear")};
    }
    if (attribute == "specialty") {
        const std::string shown = rosterText(record, "displaySpecialty");
        return {shown == value || (shown.empty() && rosterText(record, "position") == value), std::nullopt};
    }
    if (attribute == "city") {
        return {platform::asciiLower(rosterText(record, "city")) == platform::asciiLower(value) &&
                    platform::asciiLower(rosterText(record, "state")) == platform::asciiLower(state),
                std::nullopt};
    }
    // Organizations: the members who name the organization among theirs.
    auto orgs = record.find("organizationIds");
    if (orgs == record.end() || !orgs->is_array()) return {};
    for (const Json& id : *orgs)
        if (id.is_string() && id.get<std::string>() == value) return {true, std::nullopt};
    return {};
}

Json rosterRow(const Json& r, const std::optional<int>& matchYear) {
    Json row{{"id", r["id"]}};
    for (const auto& [wire, key] :
         {std::pair{"first_name", "firstName"}, std::pair{"last_name", "lastName"},
          std::pair{"preferred_first_name", "preferredFirstName"}, std::pair{"job_position", "position"},
          std::pair{"display_specialty", "displaySpecialty"}, std::pair{"credential", "credential"},
          std::pair{"handle", "handle"}, std::pair{"city", "city"}, std::pair{"state", "state"}}) {
        if (!rosterText(r, key).empty()) row[wire] = rosterText(r, key);
    }
    if (auto licensed = r.find("isLicensedDentist"); licensed != r.end() && licensed->is_boolean())
        row["is_licensed_dentist"] = *licensed;
    if (r.contains("photo") && r["photo"].is_object() && r["photo"].contains("url") && r["photo"]["url"].is_string())
        row["photo_url"] = r["photo"]["url"];
    if (matchYear) row["match_year"] = *matchYear;
    return row;
}

// Listed only when the member agreed to be found and has not turned
// search off in the privacy settings.
bool discoverable(const Json& record) {
    auto it = record.find("networkDiscoverable");
    return it != record.end() && it->is_boolean() && it->get<bool>() && record.value("searchable", true) != false;
}

}  // namespace

std::vector<AreaSetting> NetworkApi::settings() {
    auto check = [](const std::string& value) -> std::string {
        return value == "on" || value == "off" ? "" : "the network rosters are on or off";
    };
    return {{"network-rosters", "QUORVANE_DEVSERVER_NETWORK_ROSTERS", "on",
             "on|off  GET /users/network lists people; off answers \"available\": false", check}};
}

NetworkApi::NetworkApi(AreaContext& context)
    : members_(context.store.part<MemberStore>()),
      available_(context.settings.value("network-rosters", "on") != "off") {}

void NetworkApi::seed(const SeedOptions&) {
    // The Michigan class over three graduation years, three without one, so
    // a school roster has two pages with year headers.
    const char* const umich[] = {
        "aisha-bello", "ben-carter",   "chloe-dumont", "diego-estrada", "emma-fong",    "farah-ghani", "gabe-holm",
        "uma-vance",   "victor-wade",  "wendy-xu",     "yusuf-yilmaz",  "zoe-adler",    "adam-baker",  "bella-cruz",
        "caleb-diaz",  "daria-evans",  "eli-foster",   "fiona-grant",   "gavin-hughes", "sam-okafor",
    };
    // Sam Okafor keeps the 2027 the other areas' seeds and tests know him by.
    const int years[] = {2026, 2027, 2028};
    int i = 0;
    for (const char* name : umich) {
        const int at = i++;
        members_.update(demoMemberId(name), [&](Json& record) {
            record["networkDiscoverable"] = true;
            if (at >= 16 && at <= 18) record.erase("graduationYear");
            else record["graduationYear"] = years[at % 3];
        });
    }
    // Their professor too, so the list runs to a second page.
    members_.update(demoMemberId("helen-brooks"), [](Json& record) { record["networkDiscoverable"] = true; });
    // The demo member starts hidden, so the opt-in shows.
    members_.update(demoMemberId("dana-reyes"), [](Json& record) { record["networkDiscoverable"] = false; });
    // A few residents of one programme.
    for (const char* name : {"jonah-park", "lena-fischer", "hana-ito"}) {
        members_.update(demoMemberId(name), [](Json& record) {
            record["networkDiscoverable"] = true;
            record["residencyProgram"] = "gprUCSF";
            record["residencyGraduationYear"] = 2026;
        });
    }
}

void NetworkApi::addRoutes(Router& router) {
    router.add("GET", "/users/network", Access::member(), [this](ApiRequest& r) { return roster(r); });
}

ApiReply NetworkApi::roster(const ApiRequest& request) const {
    static const char* const attributes[] = {"residency", "school", "specialty", "city", "organization"};
    const std::string attribute = request.queryValue("attribute").value_or("");
    if (std::find(std::begin(attributes), std::end(attributes), attribute) == std::end(attributes))
        return invalidRequest("attribute must be residency, school, specialty, city or organization.");
    const std::string value = trimmedRosterText(request.queryValue("value").value_or(""));
    if (value.empty()) return invalidRequest("value is required.");
    const std::string state = trimmedRosterText(request.queryValue("state").value_or(""));
    if (attribute == "city" && state.empty()) return invalidRequest("A city roster needs a state.");
    const std::string limitText = request.queryValue("limit").value_or(std::to_string(kRosterPageSize));
    const std::string offsetText = request.queryValue("offset").value_or("0");
    if (!wholeNumber(limitText) || !wholeNumber(offsetText)) return invalidRequest("limit and offset must be whole numbers.");
    std::optional<int> year;
    if (auto y = request.queryValue("year")) {
        if (!wholeNumber(*y)) return invalidRequest("year must be a whole number.");
        year = std::stoi(*y);
    }
    const std::size_t limit = std::clamp<std::size_t>(std::stoul(limitText), 1, 100);
    const std::size_t offset = std::stoul(offsetText);
    const auto viewer = members_.record(request.memberId);
    const bool viewerListed = viewer && discoverable(*viewer);
    if (!available_)
        return jsonReply(Json{{"data", Json::array()}, {"total", 0}, {"viewer_discoverable", viewerListed}, {"available", false}});

    struct Found {
        Json record;
        std::optional<int> year;
    };
    std::vector<Found> found;
    for (const Json& record : members_.records()) {
        if (rosterText(record, "id") == request.memberId || record.value("isInternal", false) == true) continue;
        if (!discoverable(record)) continue;
        RosterMatch m = matchOf(record, attribute, value, state);
        if (m.matches) found.push_back({record, m.year});
    }
    // The query's class first, then the later classes, members without a year last.
    auto rank = [&](const Found& f) { return std::tuple(!(year && f.year == year), !f.year.has_value(), -f.year.value_or(0)); };
    std::stable_sort(found.begin(), found.end(), [&](const Found& a, const Found& b) {
        if (rank(a) != rank(b)) return rank(a) < rank(b);
        return rosterText(a.record, "lastName") < rosterText(b.record, "lastName");
    });
    Json data = Json::array();
    for (std::size_t i = offset; i < found.size() && data.size() < limit; ++i) data.push_back(rosterRow(found[i].record, found[i].year));
    Json body{{"data", data}, {"total", found.size()}, {"viewer_discoverable", viewerListed}, {"available", true}};
    if (offset + limit < found.size()) body["next_offset"] = offset + limit;
    return jsonReply(body);
}

}  // namespace quorvane::devserver
