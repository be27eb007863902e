#include "app/models/admin/space_request_model.h"

#include <nlohmann/json.hpp>

#include "app/models/space/space_json_reads.h"

namespace quorvane {
namespace {

// Text is parsed as it is; any other value is parsed from its JSON text,
// which never reads as a time.
std::optional<platform::DateTime> spaceRequestTime(const space_json::KeyIndex& keys, const char* key) {
    const auto* v = space_json::value(keys, key);
    if (v == nullptr) return std::nullopt;
    return platform::DateTime::parse(v->is_string() ? v->get<std::string>() : v->dump());
}

platform::DateTime requiredSpaceRequestTime(const space_json::KeyIndex& keys, const char* key) {
    auto t = spaceRequestTime(keys, key);
    if (!t) throw json_fields::JsonTypeError(key, "an ISO-8601 time");
    return *t;
}

}  // namespace

SpaceRequestModel SpaceRequestModel::fromJson(const nlohmann::ordered_json& json) {
    if (!json.is_object()) throw json_fields::JsonTypeError("space request", "an object");
    const space_json::KeyIndex keys(json);
    SpaceRequestModel r;
    r.id = space_json::requiredText(keys, "id");
    r.requesterUserId = space_json::requiredText(keys, "requester_user_id");
    r.orgName = space_json::requiredText(keys, "org_name");
    r.orgType = space_json::text(keys, "org_type");
    r.contactEmail = space_json::requiredText(keys, "contact_email");
    r.expectedMembers = space_json::integer(keys, "expected_members");
    r.message = space_json::text(keys, "message");
    r.status = space_json::requiredText(keys, "status");
    r.notes = space_json::text(keys, "notes");
    r.contactedAt = spaceRequestTime(keys, "contacted_at");
    r.closedAt = spaceRequestTime(keys, "closed_at");
    r.createdAt = requiredSpaceRequestTime(keys, "created_at");
    r.updatedAt = requiredSpaceRequestTime(keys, "updated_at");
    return r;
}

}  // namespace quorvane
