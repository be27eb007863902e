// A space's member list, roles and ownership, and a student's portfolio.
#include "devserver/areas/realtime/realtime_events.h"
#include "devserver/areas/spaces/spaces_api.h"

#include <algorithm>

#include "devserver/areas/spaces/spaces_api_parts.h"

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;

}  // namespace

ApiReply SpacesApi::members(const ApiRequest& request) const {
    const StoredSpace* s = spaces_.find(request.param("id"));
    if (s == nullptr) return notFound("No such space.");
    const bool school = spaces_.inDentalSchool(*s);
    Json list = Json::array();
    for (const StoredSpaceMember& m : s->members) {
        if (!m.isActive) continue;
        Json row{{"userId", m.userId}, {"role", m.role}, {"joinedAt", m.joinedAt}};
        if (auto record = members_.record(m.userId)) {
            for (const char* key : {"firstName", "lastName", "preferredFirstName", "credential"}) {
                if (record->contains(key) && (*record)[key].is_string()) row[key] = (*record)[key];
            }
            row["displayName"] = record->value("firstName", "") + " " + record->value("lastName", "");
            if (record->contains("position") && (*record)["position"].is_string()) row["jobPosition"] = (*record)["position"];
            row["isLicensedDentist"] = record->value("isLicensedDentist", false);
            row["isQuorvaneTeam"] = record->value("isQuorvaneTeam", false);
        } else if (m.person) {
            row["firstName"] = m.person->firstName;
            row["lastName"] = m.person->lastName;
            row["displayName"] = m.person->firstName + " " + m.person->lastName;
            row["jobPosition"] = m.person->position;
            row["isLicensedDentist"] = false;
            row["isQuorvaneTeam"] = false;
        }
        if (m.role == "owner") {
            row["spaceRelationship"] = Json{{"kind", "owner"}, {"label", "Owner"}};
        } else if (m.title) {
            row["spaceRelationship"] = Json{{"kind", "faculty"}, {"title", *m.title}, {"label", "Faculty · " + *m.title}};
        } else if (m.role == "admin") {
            row["spaceRelationship"] = Json{{"kind", "admin"}, {"label", "Admin"}};
        } else if (school) {
            row["spaceRelationship"] = Json{{"kind", "student"}, {"label", "Student"}};
        }
        list.push_back(std::move(row));
    }
    return jsonReply(Json{{"members", std::move(list)}});
}

ApiReply SpacesApi::addMember(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    const std::string userId = fields.requiredText("userId", 200);
    const std::string role = fields.text("role", 20).value_or("member");
    if (!fields.ok()) return fields.refusal();
    if (role == "owner") {
        return spaces_parts::refusedWithReason(403, "forbidden", "owner_role_immutable",
                                               "Ownership is handed on, not given.");
    }
    if (role != "member" && role != "admin" && role != "viewer") {
        return invalidField("role", "\"role\" must be member, admin or viewer");
    }
    auto place = spaces_.placeOf(request.param("id"));
    if (!place) return notFound("No such space.");
    if (!members_.contains(userId)) return notFound("No such member.");
    if (spaces_.spaces[*place].hasMember(userId)) {
        return errorReply(409, "already_member", "That member is in the space already.");
    }
    admit(*place, userId, role, request.memberId);
    for (std::size_t i = 0; i < spaces_.joinRequests.size(); ++i) {
        const StoredJoinRequest& r = spaces_.joinRequests[i];
        if (r.spaceId == spaces_.spaces[*place].id && r.userId == userId && r.status == "pending") {
            spaces_.joinRequests.edit(i).status = "approved";
        }
    }
    return jsonReply(Json::object(), 201);
}

namespace {

// Another owner or admin stays when `leaving` loses the admin role.
bool anotherManagerStays(const StoredSpace& s, const std::string& leaving) {
    for (const StoredSpaceMember& m : s.members) {
        if (m.isActive && m.userId != leaving && (m.role == "owner" || m.role == "admin")) return true;
    }
    return false;
}

}  // namespace

ApiReply SpacesApi::changeRole(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    const std::string role = fields.requiredText("role", 20);
    if (!fields.ok()) return fields.refusal();
    if (!spaces_parts::oneOf(role, {"owner", "admin", "member", "viewer"})) {
        return invalidField("role", "\"role\" must be admin, member or viewer");
    }
    auto place = spaces_.placeOf(request.param("id"));
    if (!place) return notFound("No such space.");
    const StoredSpace& s = spaces_.spaces[*place];
    const std::string target = request.param("uid");
    const auto current = s.roleOf(target);
    if (!current) return notFound("That member is not in the space.");
    if (*current == "owner" || role == "owner") {
        return spaces_parts::refusedWithReason(403, "forbidden", "owner_role_immutable",
                                               "The owner's role changes only with a transfer.");
    }
    if (*current == "admin" && role != "admin") {
        if (s.ownerId != request.memberId && !members_.isAdmin(request.memberId)) return forbidden();
        if (!anotherManagerStays(s, target)) {
            return spaces_parts::refusedWithReason(409, "conflict", "last_admin", "A space keeps at least one admin.");
        }
    }
    StoredSpace& changed = spaces_.spaces.edit(*place);
    for (StoredSpaceMember& m : changed.members) {
        if (m.userId == target) m.role = role;
    }
    changed.updatedAt = utcTimestamp(clock_());
    return jsonReply(Json{{"userId", target}, {"role", role}});
}

ApiReply SpacesApi::removeMember(const ApiRequest& request) {
    auto place = spaces_.placeOf(request.param("id"));
    if (!place) return notFound("No such space.");
    const StoredSpace& s = spaces_.spaces[*place];
    const std::string target = request.param("uid");
    const auto current = s.roleOf(target);
    if (!current) return notFound("That member is not in the space.");
    if (*current == "owner") {
        return spaces_parts::refusedWithReason(403, "forbidden", "owner_role_immutable",
                                               "The owner cannot be removed.");
    }
    if (*current == "admin") {
        if (s.ownerId != request.memberId && !members_.isAdmin(request.memberId)) return forbidden();
        if (!anotherManagerStays(s, target)) {
            return spaces_parts::refusedWithReason(409, "conflict", "last_admin", "A space keeps at least one admin.");
        }
    }
    StoredSpace& changed = spaces_.spaces.edit(*place);
    std::erase_if(changed.members, [&](const StoredSpaceMember& m) { return m.userId == target; });
    changed.updatedAt = utcTimestamp(clock_());
    publishFeedSnapshot(store_, target);
    return jsonReply(Json::object());
}

ApiReply SpacesApi::transferOwnership(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    const std::string userId = fields.requiredText("userId", 200);
    if (!fields.ok()) return fields.refusal();
    auto place = spaces_.placeOf(request.param("id"));
    if (!place) return notFound("No such space.");
    if (!spaces_.spaces[*place].hasMember(userId)) return notFound("The new owner must be a member of the space.");
    StoredSpace& s = spaces_.spaces.edit(*place);
    for (StoredSpaceMember& m : s.members) {
        if (m.role == "owner") m.role = "admin";
        if (m.userId == userId) m.role = "owner";
    }
    s.ownerId = userId;
    s.updatedAt = utcTimestamp(clock_());
    return jsonReply(Json{{"owner", userId}});
}

ApiReply SpacesApi::membership(const ApiRequest& request) const {
    const StoredSpace* s = spaces_.find(request.param("id"));
    if (s == nullptr) return notFound("No such space.");
    auto role = s->roleOf(request.param("uid"));
    return jsonReply(Json{{"isMember", role.has_value()}, {"role", spaces_parts::optional(role)}});
}

// ---------------------------------------------------------------------------
// Portfolios

ApiReply SpacesApi::portfolio(const ApiRequest& request) const {
    ApiReply error;
    auto limit = spaces_parts::wholeQuery(request, "limit", 20, 1, 100, error);
    if (!limit) return error;
    auto offset = spaces_parts::wholeQuery(request, "offset", 0, 0, 1000000, error);
    if (!offset) return error;
    const StoredSpace* s = spaces_.find(request.param("id"));
    if (s == nullptr) return notFound("No such space.");
    const std::string student = request.param("uid");
    const auto role = s->roleOf(student);
    if (!role) return notFound("That member is not in the space.");
    const std::string& me = request.memberId;
    const bool staff = spaces_.isManager(*s, me) || members_.isAdmin(me);
    if (me != student && !staff) {
        if (!s->hasMember(me)) return forbidden();
        if (!s->peerViewingEnabled.value_or(false)) {
            ApiReply refused = forbidden("Classmates' cases are not shared in this course.");
            refused.body["code"] = "peer_viewing_disabled";
            return refused;
        }
    }
    std::vector<const Json*> cases;
    for (const Json& p : posts_.posts) {
        if (p.value("postableType", "") != "case" || p.value("ownerId", "") != student) continue;
        const std::string id = p.value("id", "");
        if (posts_.deleted.count(id)) continue;
        bool inSpace = p.value("spaceId", "") == s->id;
        if (auto it = posts_.shares.find(id); !inSpace && it != posts_.shares.end()) {
            for (const Json& share : it->second) inSpace = inSpace || share.value("spaceId", "") == s->id;
        }
        if (inSpace) cases.push_back(&p);
    }
    Json page = Json::array();
    for (std::size_t i = static_cast<std::size_t>(*offset); i < cases.size() && page.size() < static_cast<std::size_t>(*limit); ++i) {
        page.push_back(*cases[i]);
    }
    return jsonReply(Json{{"spaceId", s->id}, {"userId", student}, {"memberRole", *role}, {"cases", std::move(page)},
                          {"total", cases.size()}, {"limit", *limit}, {"offset", *offset}});
}

}  // namespace quorvane::devserver
