#include "app/models/admin/admin_space_model.h"

#include <nlohmann/json.hpp>

#include "app/models/space/space_enums.h"
#include "app/models/space/space_json_reads.h"

namespace quorvane {
namespace {

// A time is read from its text (anything else by its JSON text, which never
// parses); text that is no ISO-8601 time reads as none.
std::optional<platform::DateTime> looseTime(const space_json::KeyIndex& keys, const char* key) {
    const space_json::Json* v = space_json::value(keys, key);
    if (v == nullptr) return std::nullopt;
    return platform::DateTime::parse(v->is_string() ? v->get_ref<const std::string&>() : v->dump());
}

}  // namespace

AdminSpaceModel AdminSpaceModel::fromJson(const nlohmann::ordered_json& json) {
    if (!json.is_object()) throw json_fields::JsonTypeError("admin space", "an object");
    const space_json::KeyIndex keys(json);
    AdminSpaceModel s;
    s.id = space_json::requiredText(keys, "id");
    if (auto name = space_json::text(keys, "space_name")) s.name = std::move(*name);
    s.type = space_json::text(keys, "type");
    s.templateId = space_json::text(keys, "template_id");
    s.isPrivate = space_json::flag(keys, "is_private").value_or(false);
    s.ownerOrganizationId = space_json::text(keys, "owner_organization_id");
    s.ownerEmail = space_json::text(keys, "owner_email");
    s.ownerName = space_json::text(keys, "owner_name");
    // Checked for their kind, not kept.
    (void)space_json::text(keys, "owner_user_id");
    (void)space_json::text(keys, "owner_type");
    s.memberCount = space_json::integer(keys, "member_count").value_or(0);
    s.createdAt = looseTime(keys, "created_at");
    s.archivedAt = looseTime(keys, "archived_at");
    return s;
}

bool AdminSpaceModel::isDentalSchool() const {
    if (templateId) return *templateId == "dental_school";
    return SpaceType::fromString(type) == SpaceType::dentalSchool;
}

}  // namespace quorvane
