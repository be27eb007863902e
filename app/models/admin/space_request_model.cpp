#include "app/models/admin/space_request_model.h"

#include <nlohmann/json.hpp>

#include "app/models/space/space_json_reads.h"

namespace quorvane {

SpaceRequestModel SpaceRequestModel::fromJson(const nlohmann::ordered_json& json) {
    if (!json.is_object()) throw json_fields::JsonTypeError("space request", "an object");
    const space_json::KeyIndex keys(json);
    SpaceRequestModel r;
    const auto* id = space_json::value(keys, "id");
    if (id != nullptr && id->is_number_integer()) r.id = std::to_string(id->get<std::int64_t>());
    else r.id = space_json::requiredText(keys, "id");
    r.requesterUserId = space_json::text(keys, "requester_user_id");
    r.orgName = space_json::text(keys, "org_name").value_or("");
    r.orgType = space_json::text(keys, "org_type");
    r.contactEmail = space_json::text(keys, "contact_email").value_or("");
    r.expectedMembers = space_json::integer(keys, "expected_members");
    r.message = space_json::text(keys, "message");
    r.status = space_json::text(keys, "status").value_or("pending");
    r.notes = space_json::text(keys, "notes");
    r.contactedAt = space_json::lenientTime(keys, "contacted_at");
    r.closedAt = space_json::lenientTime(keys, "closed_at");
    r.createdAt = space_json::lenientTime(keys, "created_at");
    r.updatedAt = space_json::lenientTime(keys, "updated_at");
    return r;
}

}  // namespace quorvane
