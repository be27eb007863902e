#pragma once
// A member who said "I'm interested" in a listing, as its poster sees them.
#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

#include "platform/time/date_time.h"

namespace quorvane {

struct JobApplicant {
    std::string userId;
    std::optional<std::string> firstName;
    std::optional<std::string> lastName;
    std::optional<std::string> preferredFirstName;
    std::optional<std::string> jobPosition;
    std::optional<std::string> displaySpecialty;
    std::optional<std::string> credential;
    bool isLicensedDentist = false;
    std::optional<std::string> city;
    std::optional<std::string> state;
    std::optional<std::string> photoUrl;
    // Local time; none when absent or unreadable.
    std::optional<platform::DateTime> interestedAt;

    // Throws json_fields::JsonTypeError for a missing or non-text "userId",
    // or a key holding another kind of value than it should.
    static JobApplicant fromJson(const nlohmann::ordered_json& json);

    // The preferred (else first) name and the last name; "Quorvane member"
    // when both are empty.
    std::string displayName() const;
    // The position's label (unless unknown), then the credential, by ", ".
    std::string positionLine() const;
    // The first user-perceived character of the display name.
    std::string initial() const;

    friend bool operator==(const JobApplicant& a, const JobApplicant& b) {
        return a.userId == b.userId && a.interestedAt == b.interestedAt;
    }
};

}  // namespace quorvane
