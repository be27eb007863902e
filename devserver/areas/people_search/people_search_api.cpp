#include "devserver/areas/people_search/people_search_api.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "devserver/areas/user/contact_privacy.h"
#include "devserver/server/store.h"
#include "platform/base/ascii.h"

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;

std::string searchTextOf(const Json& record, const char* key) {
    auto it = record.find(key);
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::set<std::string> valuesOf(const ApiRequest& request, const std::string& key) {
    std::set<std::string> out;
    auto [from, to] = request.query.equal_range(key);
    for (auto it = from; it != to; ++it) out.insert(it->second);
    return out;
}

bool matchesText(const Json& record, const std::string& q) {
    if (q.empty()) return true;
    const std::string haystack = platform::asciiLower(searchTextOf(record, "firstName") + " " + searchTextOf(record, "lastName") + " " +
                                       searchTextOf(record, "position") + " " + searchTextOf(record, "displaySpecialty") + " " +
                                       searchTextOf(record, "dentalSchool"));
    return haystack.find(q) != std::string::npos;
}

}  // namespace

PeopleSearchApi::PeopleSearchApi(AreaContext& context)
    : members_(context.store.part<MemberStore>()), follows_(context.store.part<FollowStore>()) {}

void PeopleSearchApi::addRoutes(Router& router) {
    router.add("GET", "/users/search", Access::member(), [this](ApiRequest& r) { return search(r); });
}

ApiReply PeopleSearchApi::search(const ApiRequest& request) const {
    const std::string limitText = request.queryValue("limit").value_or("20");
    const std::string cursor = request.queryValue("cursor").value_or("0");
    auto whole = [](const std::string& t) {
        return !t.empty() && t.size() <= 6 && std::all_of(t.begin(), t.end(), ::isdigit);
    };
    if (!whole(limitText) || !whole(cursor)) return invalidRequest("limit and cursor must be whole numbers.");
    const std::size_t limit = std::clamp<std::size_t>(std::stoul(limitText), 1, 100);
    const std::size_t start = std::stoul(cursor);
    const std::string q = platform::asciiLower(request.queryValue("q").value_or(""));
    const auto positions = valuesOf(request, "position");
    const auto schools = valuesOf(request, "school_id");
    const auto viewer = members_.record(request.memberId);
    const std::string viewerState = viewer ? searchTextOf(*viewer, "state") : "";

    std::vector<Json> found;
    for (const Json& record : members_.records()) {
        const std::string id = searchTextOf(record, "id");
        if (id == request.memberId || record.value("isInternal", false) == true) continue;
        // A member who has said no to being found is not listed.
        if (auto discoverable = record.find("networkDiscoverable");
            discoverable != record.end() && discoverable->is_boolean() && !discoverable->get<bool>()) {
            continue;
        }
        if (record.value("searchable", true) == false) continue;
        if (!positions.empty() && !positions.count(searchTextOf(record, "position"))) continue;
        if (!schools.empty() && !schools.count(searchTextOf(record, "dentalSchoolId"))) continue;
        if (!matchesText(record, q)) continue;
        found.push_back(record);
    }
    Json data = Json::array();
    for (std::size_t i = start; i < found.size() && data.size() < limit; ++i) {
        const Json& r = found[i];
        const Json shown = visibleRecord(r, Viewer{request.memberId, members_.isAdmin(request.memberId)}, follows_);
        Json row{{"id", r["id"]}, {"first_name", searchTextOf(r, "firstName")}, {"last_name", searchTextOf(r, "lastName")}};
        if (shown.contains("email")) row["email"] = shown["email"];
        for (const auto& [wire, key] : {std::pair{"job_position", "position"}, std::pair{"display_specialty", "displaySpecialty"},
                                        std::pair{"dental_school_id", "dentalSchoolId"}, std::pair{"city", "city"},
                                        std::pair{"state", "state"}, std::pair{"npi", "npi"}}) {
            if (!searchTextOf(r, key).empty()) row[wire] = searchTextOf(r, key);
        }
        if (r.contains("photo") && r["photo"].is_object() && r["photo"].contains("url")) row["photo_url"] = r["photo"]["url"];
        row["distance_tier"] = !viewerState.empty() && searchTextOf(r, "state") == viewerState ? "nearby" : "far";
        data.push_back(std::move(row));
    }
    Json body{{"data", data}};
    if (start + limit < found.size()) body["next_cursor"] = std::to_string(start + limit);
    return jsonReply(body);
}

}  // namespace quorvane::devserver
