#include "app/models/space/space_member_model.h"

#include "app/models/space/space_json_reads.h"

namespace quorvane {

SpaceMemberModel SpaceMemberModel::fromJson(const space_json::Json& json) {
    if (!json.is_object()) throw json_fields::JsonTypeError("member", "an object");
    const space_json::KeyIndex keys(json);
    SpaceMemberModel m;
    m.userId = space_json::requiredText(keys, "userId");
    m.role = SpaceRole::fromString(space_json::requiredText(keys, "role"));
    auto joined = space_json::strictTime(keys, "joinedAt");
    if (!joined) throw json_fields::JsonTypeError("joinedAt", "present");
    m.joinedAt = *joined;
    m.invitedBy = space_json::text(keys, "invitedBy");
    m.invitedAt = space_json::strictTime(keys, "invitedAt");
    m.isActive = space_json::flag(keys, "isActive").value_or(true);
    return m;
}

space_json::Json SpaceMemberModel::toJson() const {
    space_json::Json out = space_json::Json::object();
    out["userId"] = userId;
    out["role"] = std::string(role.wire());
    out["joinedAt"] = joinedAt.toIso8601();
    out["invitedBy"] = space_json::optionalJson(invitedBy);
    out["invitedAt"] = space_json::optionalJson(invitedAt);
    out["isActive"] = isActive;
    return out;
}

std::string SpaceMemberModel::toString() const {
    return "SpaceMemberModel(userId: " + userId + ", role: " + std::string(role.wire()) +
           ", joinedAt: " + joinedAt.toIso8601() + ", isActive: " + (isActive ? "true" : "false") + ")";
}

}  // namespace quorvane
