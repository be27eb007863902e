#pragma once
// One row of a space's member list as the members endpoint sends it: the
// member's role as sent, with the names, position, photo and credential the
// member lists show, and how the member relates to the space.
#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

#include "platform/time/date_time.h"

namespace quorvane {

// How a member relates to a space ("Faculty · Professor").
struct SpaceRelationship {
    std::string kind = "member";
    std::optional<std::string> title;
    std::string label;

    // None unless `json` is an object whose "label" is text that is not
    // blank; a "kind" or "title" that is not text counts as absent. Never throws.
    static std::optional<SpaceRelationship> fromJson(const nlohmann::ordered_json& json);
    // For logs: "SpaceRelationship(kind: ..., label: ...)".
    std::string toString() const;

    bool operator==(const SpaceRelationship&) const = default;
};

struct EnrichedSpaceMember {
    std::string userId;
    // Exactly as the server sent it; "member" when absent.
    std::string role = "member";
    std::optional<platform::DateTime> joinedAt;
    std::optional<std::string> firstName;
    std::optional<std::string> lastName;
    std::optional<std::string> preferredFirstName;
    std::optional<std::string> jobPosition;
    std::optional<std::string> displayName;
    std::optional<std::string> photoUrl;
    bool isLicensedDentist = false;
    bool isQuorvaneTeam = false;
    std::optional<std::string> credential;
    std::optional<SpaceRelationship> spaceRelationship;

    // "userId" is required; a value of the wrong type throws; a "joinedAt"
    // that is not a time reads as none.
    static EnrichedSpaceMember fromJson(const nlohmann::ordered_json& json);

    // The preferred first name (with the last name), else the display name,
    // else first and last name, title-cased; "Unknown" without any.
    std::string effectiveDisplayName() const;
    // effectiveDisplayName() with the credential suffix ("Ana Ruiz, DDS").
    std::string displayNameWithCredential() const;
    // The first letters of first and last name, else of the display name,
    // upper-cased; "?" without any.
    std::string initials() const;

    bool operator==(const EnrichedSpaceMember&) const = default;
};

}  // namespace quorvane
