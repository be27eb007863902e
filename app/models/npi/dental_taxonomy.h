#pragma once
// One taxonomy entry of a member's NPI registry record.
#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/models/enums/job_position.h"

namespace quorvane {

struct DentalTaxonomy {
    std::optional<std::string> code;
    std::optional<std::string> desc;
    bool primary = false;
    std::optional<std::string> state;
    std::optional<std::string> license;
    std::optional<JobPosition> specialty;

    // Throws json_fields::JsonTypeError when a text member holds another type.
    static DentalTaxonomy fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    // A list, text holding a list as JSON, or anything else (empty). Never
    // throws: an unreadable element or undecodable text gives an empty list.
    static std::vector<DentalTaxonomy> listFromJson(const nlohmann::ordered_json& value);
    // The description without a leading "Dentist, " (or " - ", " – ").
    std::optional<std::string> pillLabel() const;

    bool operator==(const DentalTaxonomy&) const = default;
    std::size_t hashCode() const;
};

}  // namespace quorvane
