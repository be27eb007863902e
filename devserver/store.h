#pragma once
// Everything the local backend knows, in memory. Each area keeps its own
// part here; the demo seed fills it at start.
#include "devserver/follow_store.h"
#include "devserver/member_store.h"

#include <nlohmann/json.hpp>

namespace quorvane::devserver {

struct Store {
    MemberStore members;
    FollowStore follows;
    // The remote flag map; written by the seed before the server starts and
    // only read afterwards.
    nlohmann::ordered_json flags = nlohmann::ordered_json::object();
};

}  // namespace quorvane::devserver
