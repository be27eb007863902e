#pragma once
// An organization as the space pages read it: its name, what it is and,
// for a dental school, its id in the outside list of schools.
#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

namespace quorvane {

struct OrganizationSummary {
    std::string id;
    std::string name;
    std::optional<std::string> type;
    std::optional<std::string> externalId;
    // "dental_school" marks a dental school.
    std::optional<std::string> externalType;
    std::optional<std::string> address;

    // Throws json_fields::JsonTypeError when "id" or "name" is missing or a
    // key holds the wrong type; an id given as a number reads as its text.
    static OrganizationSummary fromJson(const nlohmann::ordered_json& json);
    bool operator==(const OrganizationSummary&) const = default;
};

}  // namespace quorvane
