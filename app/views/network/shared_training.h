#pragma once
// What a viewer shares with a member they look at (a residency programme or
// a dental school), as a line and the roster it leads to; and the short
// names of the rosters a member would be listed in.
#include <optional>
#include <string>
#include <vector>

#include "app/config/router/records/network.h"
#include "app/models/user/user_model.h"

namespace quorvane {

struct SharedTraining {
    std::string line;
    NetworkQuery query;

    // The residency first (either of the member's programmes), then the school; none without either.
    static std::optional<SharedTraining> between(const UserModel& member, const UserModel& viewer);
};

std::vector<std::string> discoverableAttributeLabels(const UserModel& member);

}  // namespace quorvane
