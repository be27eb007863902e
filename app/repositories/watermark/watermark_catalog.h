#pragma once
// The marks (logos of spaces and organizations) a member may put on
// exported case cards, as the marks service lists them for that member.
#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <vector>

namespace quorvane {

struct WatermarkAsset {
    std::string id;
    std::string name;
    std::optional<std::string> spaceId;
    std::optional<std::string> ownerId;
    // Absent counts as not approved.
    std::optional<bool> approvedForMembers;
    // The member may switch its approval for the space's members.
    bool canApprove = false;
    bool operator==(const WatermarkAsset&) const = default;
};

struct WatermarkCatalog {
    std::vector<WatermarkAsset> marks;

    // The marks the member may approve, in catalogue order.
    std::vector<WatermarkAsset> approvableSpaceMarks() const;
    // The answer's "marks" (bare list or under "data"); entries without an
    // id are skipped.
    static WatermarkCatalog fromJson(const nlohmann::ordered_json& json);
    bool operator==(const WatermarkCatalog&) const = default;
};

}  // namespace quorvane
