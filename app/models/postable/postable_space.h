#pragma once
// One space a post is shared to, as the share operations answer it.
#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <functional>
#include <string>

#include "platform/base/hash.h"

namespace quorvane {

struct PostableSpace {
    std::string spaceId;
    std::string spaceName;
    bool isOrigin = false;
    bool isActive = true;

    // "spaceId" must be text; a value of another type under any key fails.
    static PostableSpace fromJson(const nlohmann::ordered_json& json);
    // The name is only shown: two shares of the same space are the same
    // share whatever it was called when each was read.
    bool operator==(const PostableSpace& o) const {
        return spaceId == o.spaceId && isOrigin == o.isOrigin && isActive == o.isActive;
    }
};

}  // namespace quorvane

template <>
struct std::hash<quorvane::PostableSpace> {
    std::size_t operator()(const quorvane::PostableSpace& s) const noexcept {
        std::size_t h = std::hash<std::string>{}(s.spaceId);
        h = platform::hashCombine(h, std::hash<bool>{}(s.isOrigin));
        return platform::hashCombine(h, std::hash<bool>{}(s.isActive));
    }
};
