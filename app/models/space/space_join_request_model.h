#pragma once
// A pending request to join a space, with the requester's names and what
// the requester wrote.
#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

#include "platform/time/date_time.h"

namespace quorvane {

struct SpaceJoinRequestModel {
    std::string id;
    std::string userId;
    std::string status = "pending";
    std::optional<std::string> message;
    std::optional<platform::DateTime> createdAt;
    std::optional<std::string> firstName;
    std::optional<std::string> lastName;
    std::optional<std::string> displayName;

    // "id" and "userId" are required; a value of the wrong type throws; a
    // "createdAt" that is not a time reads as none.
    static SpaceJoinRequestModel fromJson(const nlohmann::ordered_json& json);

    // The trimmed display name, else the first and last names present;
    // "Unknown user" without any.
    std::string requesterName() const;

    bool operator==(const SpaceJoinRequestModel&) const = default;
};

}  // namespace quorvane
