#pragma once
// The signed-in member's follow relations as they are loaded together.
#include <vector>

#include "app/models/follow/follow_model.h"

namespace quorvane {

struct UserRelationships {
    std::vector<FollowModel> connectRequests;
    std::vector<FollowModel> followers;
    std::vector<FollowModel> following;
    bool operator==(const UserRelationships&) const = default;
};

}  // namespace quorvane
