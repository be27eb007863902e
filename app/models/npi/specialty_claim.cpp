#include "app/models/npi/specialty_claim.h"

#include <algorithm>

#include "app/models/npi/npi_json.h"
#include "app/utils/json_fields.h"

namespace quorvane {

using json_fields::Json;

std::optional<SpecialtyClaim> SpecialtyClaim::tryFromJson(const Json& value) {
    if (value.is_string()) {
        auto position = JobPosition::displaySpecialtyFromJson(value);
        if (!position) return std::nullopt;
        return SpecialtyClaim{*position, false};
    }
    if (value.is_object()) {
        const Json* s = json_fields::find(value, "specialty");
        auto position = s ? JobPosition::displaySpecialtyFromJson(*s) : std::nullopt;
        if (!position) return std::nullopt;
        const Json* v = json_fields::find(value, "verified");
        return SpecialtyClaim{*position, v && v->is_boolean() && v->get<bool>()};
    }
    return std::nullopt;
}

Json SpecialtyClaim::toJson() const {
    Json j = Json::object();
    j["specialty"] = std::string(specialty.name());
    j["verified"] = verified;
    return j;
}

std::vector<SpecialtyClaim> SpecialtyClaim::listFromJson(const Json& value) {
    auto list = npi_json::decoded(value);
    if (!list || !list->is_array()) return {};
    std::vector<SpecialtyClaim> out;
    for (const Json& element : *list) {
        auto claim = tryFromJson(element);
        if (!claim) continue;
        bool seen = std::any_of(out.begin(), out.end(), [&](const SpecialtyClaim& c) {
            return JobPosition::Value(c.specialty) == JobPosition::Value(claim->specialty);
        });
        if (!seen) out.push_back(*claim);
    }
    return out;
}

std::size_t SpecialtyClaim::hashCode() const {
    return static_cast<std::size_t>(specialty.index()) * 2 + (verified ? 1 : 0);
}

}  // namespace quorvane
