#pragma once
// One space a post is shared to, as the share operations answer it.
#include <nlohmann/json_fwd.hpp>

#include <string>

namespace quorvane {

struct PostableSpace {
    std::string spaceId;
    std::string spaceName;
    bool isOrigin = false;
    bool isActive = true;

    // "spaceId" must be text; a value of another type under any key fails.
    static PostableSpace fromJson(const nlohmann::ordered_json& json);
    bool operator==(const PostableSpace&) const = default;
};

}  // namespace quorvane
