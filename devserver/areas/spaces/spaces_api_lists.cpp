// The spaces area's lists: the member's spaces, another member's, Discover,
// one space, and a space's subspaces.
#include "devserver/areas/spaces/spaces_api.h"

#include <algorithm>

#include "devserver/areas/spaces/spaces_api_parts.h"

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;

}  // namespace

ApiReply SpacesApi::mySpaces(const ApiRequest& request) const {
    ApiReply error;
    auto limit = spaces_parts::wholeQuery(request, "limit", 20, 1, 100, error);
    if (!limit) return error;
    auto offset = spaces_parts::wholeQuery(request, "offset", 0, 0, 1000000, error);
    if (!offset) return error;
    const std::string sortOrder = request.queryValue("sortOrder").value_or("desc");
    const std::string sortBy = request.queryValue("sortBy").value_or("updated_at");
    if (!spaces_parts::oneOf(sortOrder, {"asc", "desc"})) {
        return invalidField("sortOrder", "\"sortOrder\" must be asc or desc");
    }
    if (!spaces_parts::oneOf(sortBy, {"updated_at", "created_at", "name"})) {
        return invalidField("sortBy", "\"sortBy\" must be updated_at, created_at or name");
    }
    const bool withMembers = request.queryValue("includeMembers").value_or("false") == "true";
    std::vector<const StoredSpace*> mine;
    for (const StoredSpace& s : spaces_.spaces) {
        if (s.hasMember(request.memberId)) mine.push_back(&s);
    }
    auto key = [&](const StoredSpace* s) {
        return sortBy == "name" ? s->name : sortBy == "created_at" ? s->createdAt : s->updatedAt;
    };
    std::stable_sort(mine.begin(), mine.end(), [&](const StoredSpace* a, const StoredSpace* b) {
        return sortOrder == "desc" ? key(a) > key(b) : key(a) < key(b);
    });
    Json data = Json::array();
    for (std::size_t i = static_cast<std::size_t>(*offset); i < mine.size() && data.size() < static_cast<std::size_t>(*limit); ++i) {
        data.push_back(recordFor(*mine[i], request.memberId, withMembers));
    }
    return jsonReply(Json{{"data", std::move(data)}, {"total", mine.size()}});
}

ApiReply SpacesApi::memberSpaces(const ApiRequest& request) const {
    const std::string id = request.param("id");
    if (!members_.contains(id)) return notFound("No such member.");
    Json data = Json::array();
    for (const StoredSpace& s : spaces_.spaces) {
        if (s.hasMember(id) && listedTo(s, request.memberId)) data.push_back(recordFor(s, request.memberId, false));
    }
    return jsonReply(Json{{"data", std::move(data)}});
}

ApiReply SpacesApi::discover(const ApiRequest& request) const {
    Json data = Json::array();
    for (const StoredSpace& s : spaces_.spaces) {
        if (!s.isPrivate) data.push_back(recordFor(s, request.memberId, false));
    }
    return jsonReply(Json{{"data", std::move(data)}});
}

ApiReply SpacesApi::one(const ApiRequest& request) const {
    const StoredSpace* s = spaces_.find(request.param("id"));
    // A hidden space is not there for a member neither in it nor invited to it.
    if (s == nullptr || (!listedTo(*s, request.memberId) && !invitedTo(*s, request.memberId)))
        return notFound("No such space.");
    return jsonReply(recordFor(*s, request.memberId, true));
}

ApiReply SpacesApi::subspaces(const ApiRequest& request) const {
    const std::string id = request.param("id");
    if (spaces_.find(id) == nullptr) return notFound("No such space.");
    ApiReply error;
    auto limit = spaces_parts::wholeQuery(request, "limit", 20, 1, 100, error);
    if (!limit) return error;
    auto offset = spaces_parts::wholeQuery(request, "offset", 0, 0, 1000000, error);
    if (!offset) return error;
    const bool ascending = request.queryValue("sortOrder").value_or("desc") == "asc";
    std::vector<const StoredSpace*> children;
    for (const StoredSpace& s : spaces_.spaces) {
        if (s.parentSpaceId == id && listedTo(s, request.memberId)) children.push_back(&s);
    }
    std::stable_sort(children.begin(), children.end(), [&](const StoredSpace* a, const StoredSpace* b) {
        return ascending ? a->createdAt < b->createdAt : a->createdAt > b->createdAt;
    });
    Json data = Json::array();
    for (std::size_t i = static_cast<std::size_t>(*offset); i < children.size() && data.size() < static_cast<std::size_t>(*limit); ++i) {
        data.push_back(recordFor(*children[i], request.memberId, false));
    }
    return jsonReply(Json{{"data", std::move(data)}});
}

}  // namespace quorvane::devserver
