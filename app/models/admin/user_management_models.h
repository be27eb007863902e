#pragma once
// What the administrators' user management exchanges with the backend: the
// answer to a bulk action on many accounts, and platform invitations. Decoded
// strictly: a required key that is missing, or any value of the wrong kind,
// fails the whole record.
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/time/date_time.h"

namespace quorvane {

struct BulkOperationSummary {
    std::string action;
    std::int64_t totalUsers = 0;
    std::int64_t successCount = 0;
    std::int64_t errorCount = 0;

    static BulkOperationSummary fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    bool operator==(const BulkOperationSummary&) const = default;
};

struct BulkOperationResult {
    std::string userId;
    bool success = false;
    std::optional<std::string> userEmail;
    std::optional<std::string> error;
    std::optional<std::string> newRole;
    std::optional<std::string> action;

    static BulkOperationResult fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    bool operator==(const BulkOperationResult&) const = default;
};

struct BulkOperationResponse {
    bool success = false;
    std::optional<std::string> message;
    std::optional<BulkOperationSummary> summary;
    std::optional<std::vector<BulkOperationResult>> results;

    static BulkOperationResponse fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    bool operator==(const BulkOperationResponse&) const = default;
};

// Every field is optional; toJson writes all seventeen keys, null for none.
struct AdminInviteModel {
    std::optional<std::string> id;
    std::optional<std::string> email;
    std::optional<std::string> invitingUser;
    std::optional<platform::DateTime> sentAt;
    std::optional<platform::DateTime> acceptedAt;
    std::optional<bool> accepted;
    std::optional<std::string> applicationId;
    std::optional<bool> declined;
    std::optional<platform::DateTime> declinedAt;
    std::optional<std::string> templateId;
    std::optional<std::string> status;
    std::optional<bool> isExpired;
    std::optional<std::int64_t> daysSinceSent;
    std::optional<std::string> invitingUserName;
    std::optional<std::string> invitingUserEmail;
    std::optional<std::string> intendedRole;
    std::optional<std::string> message;

    static AdminInviteModel fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    bool operator==(const AdminInviteModel&) const = default;
};

struct InviteResponse {
    bool success = false;
    std::optional<std::string> message;
    std::optional<AdminInviteModel> invite;
    std::optional<std::string> error;

    static InviteResponse fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    bool operator==(const InviteResponse&) const = default;
};

}  // namespace quorvane
