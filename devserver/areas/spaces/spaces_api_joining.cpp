// Joining and leaving a space, and the join requests managers answer.
#include "devserver/areas/realtime/realtime_events.h"
#include "devserver/areas/spaces/spaces_api.h"

#include <algorithm>

#include "devserver/areas/spaces/spaces_api_parts.h"

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;

}  // namespace

void SpacesApi::admit(std::size_t place, const std::string& memberId, const std::string& role, const std::string& by) {
    StoredSpace& s = spaces_.spaces.edit(place);
    const std::string now = utcTimestamp(clock_());
    for (StoredSpaceMember& m : s.members) {
        if (m.userId == memberId) {
            m.isActive = true;
            m.role = role;
            m.joinedAt = now;
            publishFeedSnapshot(store_, memberId);
            return;
        }
    }
    std::optional<std::string> invitedBy;
    if (by != memberId) invitedBy = by;
    s.members.push_back({memberId, role, now, invitedBy, true, {}});
    s.updatedAt = now;
    publishFeedSnapshot(store_, memberId);
}

ApiReply SpacesApi::join(const ApiRequest& request) {
    auto place = spaces_.placeOf(request.param("id"));
    if (!place) return notFound("No such space.");
    const StoredSpace& s = spaces_.spaces[*place];
    const std::string& me = request.memberId;
    if (s.hasMember(me)) return jsonReply(Json::object());
    const bool course = s.subspaceKind == "course";
    if (s.visibility == "public" && !course) {
        admit(*place, me, "member", me);
        return jsonReply(Json::object(), 201);
    }
    if (s.visibility == "organization" || course) {
        if (hasPendingRequest(s.id, me)) return jsonReply(Json{{"status", "pending"}, {"alreadyRequested", true}});
        spaces_.joinRequests.push_back({nextId("space-join-request"), s.id, me, "pending", std::nullopt, utcTimestamp(clock_())});
        return jsonReply(Json{{"status", "pending"}}, 201);
    }
    return errorReply(403, "invite_only", "This space is by invitation only.");
}

ApiReply SpacesApi::askToJoin(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    auto message = fields.text("message", 2000);
    if (!fields.ok()) return fields.refusal();
    const StoredSpace* s = spaces_.find(request.param("id"));
    if (s == nullptr) return notFound("No such space.");
    const std::string& me = request.memberId;
    if (s->hasMember(me)) return errorReply(409, "already_member", "You are a member of this space already.");
    if (s->visibility != "public" && s->visibility != "organization" && s->subspaceKind != "course") {
        return errorReply(403, "invite_only", "This space is by invitation only.");
    }
    for (const StoredJoinRequest& r : spaces_.joinRequests) {
        if (r.spaceId == s->id && r.userId == me && r.status == "pending") {
            return jsonReply(Json{{"id", r.id}, {"status", "pending"}, {"alreadyRequested", true}});
        }
    }
    StoredJoinRequest made{nextId("space-join-request"), s->id, me, "pending", message, utcTimestamp(clock_())};
    Json answer{{"id", made.id}, {"status", "pending"}};
    spaces_.joinRequests.push_back(std::move(made));
    return jsonReply(std::move(answer), 201);
}

ApiReply SpacesApi::leave(const ApiRequest& request) {
    auto place = spaces_.placeOf(request.param("id"));
    if (!place) return notFound("No such space.");
    const StoredSpace& s = spaces_.spaces[*place];
    const std::string& me = request.memberId;
    if (!s.hasMember(me)) return errorReply(409, "not_member", "You are not a member of this space.");
    if (s.ownerId == me) {
        return spaces_parts::refusedWithSentence(403, "The owner cannot leave the space. Hand ownership on first.");
    }
    if (spaces_.inDentalSchool(s)) {
        return spaces_parts::refusedWithSentence(403,
                                                 "Members of a dental school leave it through the school's office.");
    }
    StoredSpace& changed = spaces_.spaces.edit(*place);
    std::erase_if(changed.members, [&](const StoredSpaceMember& m) { return m.userId == me; });
    changed.updatedAt = utcTimestamp(clock_());
    publishFeedSnapshot(store_, me);
    return jsonReply(Json::object());
}

// ---------------------------------------------------------------------------
// Join requests

ApiReply SpacesApi::joinRequests(const ApiRequest& request) const {
    const std::string id = request.param("id");
    Json data = Json::array();
    for (const StoredJoinRequest& r : spaces_.joinRequests) {
        if (r.spaceId != id || r.status != "pending") continue;
        Json entry{{"id", r.id}, {"userId", r.userId}, {"status", r.status},
                   {"message", spaces_parts::optional(r.message)}, {"createdAt", r.createdAt}};
        if (auto record = members_.record(r.userId)) {
            entry["firstName"] = record->value("firstName", "");
            entry["lastName"] = record->value("lastName", "");
            entry["displayName"] = record->value("firstName", "") + " " + record->value("lastName", "");
        }
        data.push_back(std::move(entry));
    }
    return jsonReply(Json{{"data", std::move(data)}});
}

ApiReply SpacesApi::resolveRequest(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    const std::string action = fields.requiredText("action", 20);
    if (!fields.ok()) return fields.refusal();
    if (action != "approve" && action != "deny") return invalidField("action", "\"action\" must be approve or deny");
    const std::string id = request.param("id");
    auto place = spaces_.placeOf(id);
    if (!place) return notFound("No such space.");
    for (std::size_t i = 0; i < spaces_.joinRequests.size(); ++i) {
        const StoredJoinRequest& r = spaces_.joinRequests[i];
        if (r.id != request.param("rid") || r.spaceId != id) continue;
        if (r.status != "pending") return errorReply(409, "already_resolved", "This request was answered already.");
        const std::string userId = r.userId;
        spaces_.joinRequests.edit(i).status = action == "approve" ? "approved" : "denied";
        if (action == "approve") admit(*place, userId, "member", request.memberId);
        return jsonReply(Json{{"id", request.param("rid")}, {"status", action == "approve" ? "approved" : "denied"}});
    }
    return notFound("No such join request.");
}

}  // namespace quorvane::devserver
