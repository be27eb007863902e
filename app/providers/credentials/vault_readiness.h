#pragma once
// What the home feed reads of the credential vault: the renewal readiness
// of the member's licence (items, gaps, CE hours and deadlines), the kinds
// of the member's credentials, and the remote switch of CE capture.
#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <vector>

#include "platform/state/provider_types.h"

namespace quorvane {

struct ReadinessGap {
    std::string label;
    bool operator==(const ReadinessGap&) const = default;
};

struct ReadinessDeadline {
    std::string id;
    std::string label;
    std::optional<std::string> date;
    std::optional<int> daysUntil;
    bool operator==(const ReadinessDeadline&) const = default;
};

struct CeSummary {
    double countedHours = 0;
    std::optional<double> requiredHours;
    std::optional<double> remainingHours;
    bool operator==(const CeSummary&) const = default;
};

struct CredentialReadiness {
    int required = 0;
    int satisfied = 0;
    std::vector<ReadinessGap> gaps;
    CeSummary ce;
    std::vector<ReadinessDeadline> deadlines;

    // Missing or wrongly typed fields take their defaults.
    static CredentialReadiness fromJson(const nlohmann::ordered_json& json);
    // The first deadline with the id "renewal_due", if any.
    const ReadinessDeadline* renewalDeadline() const;
    bool operator==(const CredentialReadiness&) const = default;
};

struct VaultCredential {
    std::string kind;
    bool operator==(const VaultCredential&) const = default;
};
// The answer's "credentials" list (bare or wrapped in "data").
std::vector<VaultCredential> parseVaultCredentials(const nlohmann::ordered_json& json);

// The jurisdiction the home feed reads.
inline constexpr const char* kReadinessJurisdiction = "NC";

extern const platform::FutureProvider<CredentialReadiness> vaultReadinessProvider;
extern const platform::FutureProvider<std::vector<VaultCredential>> vaultCredentialsProvider;
// "ce_front_door" is "on" (trimmed, any case) once the flags are loaded.
extern const platform::Provider<bool> ceFrontDoorEnabledProvider;

}  // namespace quorvane
