#include "app/models/organization/organization_summary.h"

#include <nlohmann/json.hpp>

#include "app/utils/json_fields.h"

namespace quorvane {

namespace {

std::string organizationIdText(const nlohmann::ordered_json& json) {
    const nlohmann::ordered_json* id = json_fields::find(json, "id");
    if (id && id->is_number_integer()) return std::to_string(id->get<std::int64_t>());
    return json_fields::requiredText(json, "id");
}

}  // namespace

OrganizationSummary OrganizationSummary::fromJson(const nlohmann::ordered_json& json) {
    if (!json.is_object()) throw json_fields::JsonTypeError("organization", "an object");
    OrganizationSummary o;
    o.id = organizationIdText(json);
    o.name = json_fields::requiredText(json, "name");
    o.type = json_fields::optionalText(json, "type");
    o.externalId = json_fields::optionalText(json, "externalId");
    o.externalType = json_fields::optionalText(json, "externalType");
    o.address = json_fields::optionalText(json, "address");
    return o;
}

}  // namespace quorvane
