#pragma once
// The outcome of posting one case into several spaces.
#include <string>
#include <vector>

namespace quorvane {

struct SpacePostResult {
    std::string spaceId;
    // The id of the case created in that space.
    std::string caseId;
    bool success = false;

    bool operator==(const SpacePostResult&) const = default;
};

struct MultiSpacePostResult {
    // One per space, in posting order.
    std::vector<SpacePostResult> results;
    int successCount = 0;

    static MultiSpacePostResult fromResults(std::vector<SpacePostResult> results);
    std::vector<SpacePostResult> failures() const;
};

}  // namespace quorvane
