#pragma once
// A specialty a member claims, and whether the NPI registry confirmed it.
#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <optional>
#include <vector>

#include "app/models/enums/job_position.h"

namespace quorvane {

struct SpecialtyClaim {
    JobPosition specialty = JobPosition::other;
    bool verified = false;

    // A position text (unverified) or an object {"specialty", "verified"};
    // none when no displayable position is found.
    static std::optional<SpecialtyClaim> tryFromJson(const nlohmann::ordered_json& value);
    nlohmann::ordered_json toJson() const;
    // A list, or text holding one as JSON; unreadable elements skipped and
    // only the first claim per position kept. Never throws.
    static std::vector<SpecialtyClaim> listFromJson(const nlohmann::ordered_json& value);

    bool operator==(const SpecialtyClaim&) const = default;
    std::size_t hashCode() const;
};

}  // namespace quorvane
