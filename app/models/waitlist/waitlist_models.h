#pragma once
// The waiting list as administrators review it: an application, one entry
// of its audit log, and the answer to an approval or a rejection. Readers
// are strict: a missing required key, or a value of the wrong JSON type,
// throws. The applicant's approval token, its expiry and a temporary
// password are dropped when read: they never reach an administrator's
// screen, cache or log.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/time/date_time.h"

namespace quorvane {

// A record that cannot be read; its text names the key.
class WaitlistDecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct WaitlistApplication {
    std::string id;
    std::string email;
    nlohmann::ordered_json applicationData = nlohmann::ordered_json::object();
    platform::DateTime appliedAt;
    std::string status;
    std::optional<platform::DateTime> statusChangedAt;
    std::optional<std::string> statusChangedBy;
    std::optional<std::string> rejectionReason;
    std::optional<std::string> oauthProvider;
    std::optional<std::string> oauthProviderId;
    std::optional<std::string> profileImageUrl;
    std::optional<std::string> ipAddress;
    std::optional<std::string> userAgent;
    std::optional<platform::DateTime> deletedAt;
    std::optional<std::string> firstName;
    std::optional<std::string> lastName;
    std::optional<std::string> position;
    std::optional<std::string> dentalSchool;
    std::optional<std::string> npiNumber;
    std::optional<platform::DateTime> createdAt;

    // "appliedAt" falls back to "createdAt" when absent or null.
    static WaitlistApplication fromJson(const nlohmann::ordered_json& json);
    // Every key in the wire's order, nulls included, dates as ISO-8601 UTC
    // with fractional seconds; "approvalToken" and "approvalTokenExpiresAt"
    // are always null.
    nlohmann::ordered_json toJson() const;

    std::string displayName() const;
    // The five flags in order, or empty when the applicant gave none.
    std::map<std::string, bool> professionalRoles() const;
    std::optional<std::string> professionalTitle() const;
    std::optional<std::string> practiceName() const;
    bool isPending() const { return status == "pending"; }
    bool isRejected() const { return status == "rejected"; }
    // Field by field: a state holder tells an unchanged answer apart.
    bool operator==(const WaitlistApplication&) const = default;
};

struct WaitlistAuditEntry {
    std::int64_t id = 0;
    std::string waitlistId;
    std::string action;
    std::optional<std::string> performedBy;
    platform::DateTime performedAt;
    std::optional<nlohmann::ordered_json> oldData;
    std::optional<nlohmann::ordered_json> newData;
    std::optional<std::string> ipAddress;
    std::optional<std::string> userAgent;
    std::optional<std::string> notes;

    static WaitlistAuditEntry fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    std::string actionDisplayName() const;
    bool operator==(const WaitlistAuditEntry&) const = default;
};

struct ApplicationActionResponse {
    bool success = false;
    std::string message;
    std::optional<nlohmann::ordered_json> data;

    // "approvalToken" and a "tempPassword" inside "data" are dropped.
    static ApplicationActionResponse fromJson(const nlohmann::ordered_json& json);
    static ApplicationActionResponse failure(std::string message) { return {false, std::move(message), std::nullopt}; }
    nlohmann::ordered_json toJson() const;
    std::optional<std::string> email() const;
    // The decided application as the server now holds it, when it says.
    std::optional<WaitlistApplication> application() const;
    // Whether the welcome e-mail went out (an approval).
    bool welcomeEmailSent() const;
    bool operator==(const ApplicationActionResponse&) const = default;
};

}  // namespace quorvane
