#pragma once
// One profile credential of a member: a licence, a certification or a
// degree, entered by the member or imported from the NPI registry, and,
// for a degree, the school or residency it is linked to.
#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

#include "platform/time/date_time.h"

namespace quorvane {

struct CredentialModel {
    std::string id;
    std::string credentialType = "license";
    std::string credentialValue;
    std::optional<std::string> issuingState;
    std::optional<std::string> licenseNumber;
    std::optional<platform::DateTime> expirationDate;
    bool isPrimary = false;
    std::string source = "manual";
    std::optional<platform::DateTime> createdAt;
    std::optional<platform::DateTime> updatedAt;
    std::optional<std::string> educationSourceType;
    std::optional<std::string> educationSourceId;
    std::optional<std::string> institutionName;
    std::optional<int> graduationYear;

    // Throws std::invalid_argument without a text "id", or when a key holds
    // a value of another type than its own (null counts as missing).
    static CredentialModel fromJson(const nlohmann::ordered_json& json);
    // Every key but the two time stamps; missing values as null.
    nlohmann::ordered_json toJson() const;
    // "Institution, Class of 2012" for a linked degree; none otherwise.
    std::optional<std::string> educationDisplayString() const;
    bool isFromNPI() const { return source == "npi"; }
    bool operator==(const CredentialModel&) const = default;
};

}  // namespace quorvane
