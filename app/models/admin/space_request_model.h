#pragma once
// A member's request for a new space, as the platform's staff follow it up.
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/time/date_time.h"

namespace quorvane {

struct SpaceRequestModel {
    std::string id;
    std::optional<std::string> requesterUserId;
    std::string orgName;
    std::optional<std::string> orgType;
    std::string contactEmail;
    std::optional<std::int64_t> expectedMembers;
    std::optional<std::string> message;
    std::string status = "pending";
    std::optional<std::string> notes;
    std::optional<platform::DateTime> contactedAt;
    std::optional<platform::DateTime> closedAt;
    std::optional<platform::DateTime> createdAt;
    std::optional<platform::DateTime> updatedAt;

    // "id" (a text or a number) is required; a value of the wrong type
    // throws; a time that is not one reads as none.
    static SpaceRequestModel fromJson(const nlohmann::ordered_json& json);

    bool operator==(const SpaceRequestModel&) const = default;
};

}  // namespace quorvane
