#pragma once
// The one record of a space (a school, a practice, a study club, an
// association, or a subspace of one of them): its fields as the backend
// sends them, the viewer's role and rights the server computed, its JSON
// reading and writing, and the rules read from it.
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/models/enums/search_result_type.h"
#include "app/models/space/space_enums.h"
#include "app/models/space/space_member_model.h"
#include "platform/time/clock.h"
#include "platform/time/date_time.h"

namespace quorvane {

// What reading one space left out: member entries that could not be read
// are skipped, so one odd entry does not hide the whole space.
struct SpaceReadNotes {
    int skippedMembers = 0;
    // The kind of the first skipped entry's fault ("type", "role").
    std::string firstFault;
};

struct SpaceModel {
    std::string id;
    std::string name;
    std::string description;
    std::string ownerId;
    // Hidden from Discover.
    bool isPrivate = true;
    // The join policy: "public", "organization" or "private"; anything else
    // counts as "private".
    std::string visibility = "private";
    SpaceType type = SpaceType::public_;
    platform::DateTime createdAt;
    std::optional<std::string> templateId;
    std::optional<std::string> templateName;
    std::optional<std::string> ownerOrganizationId;
    std::optional<SpaceRole> currentUserRole;
    bool isQuorvaneAdmin = false;
    std::vector<SpaceMemberModel> members;
    std::vector<std::string> currentUserPermissions;
    std::vector<std::string> spaceAdmins;
    std::optional<platform::DateTime> updatedAt;
    std::optional<std::string> createdBy;
    std::optional<std::int64_t> memberCount;
    std::optional<std::string> primaryPhotoUrl;
    std::optional<std::string> primaryPhotoThumbnailUrl;
    std::optional<std::string> parentSpaceId;
    std::optional<SubspaceKind> subspaceKind;
    std::optional<platform::DateTime> startsAt;
    std::optional<platform::DateTime> endsAt;
    std::vector<SubspaceKind> allowedSubspaceKinds;
    std::vector<std::string> allowedEmailDomains;
    std::optional<std::string> referralFormUrl;
    // The record had the key "referralFormUrl", even with null.
    bool hasReferralFormUrl = false;
    std::optional<std::string> address;
    std::optional<double> latitude;
    std::optional<double> longitude;
    bool contentLocked = false;
    bool hasPendingJoinRequest = false;
    std::optional<bool> contentReadable;
    bool isDemo = false;
    // Trimmed and lower-cased.
    std::optional<std::string> handle;
    bool peerViewingEnabled = false;
    // The server gave "peerViewingEnabled" a value.
    bool hasPeerViewingEnabled = false;

    // Throws json_fields::JsonTypeError when "id" or "name" is missing or a
    // key holds the wrong type or a time text is not a time, and
    // UnknownEnumValue for a "currentUserRole" that names no role. A member
    // entry that cannot be read is skipped and counted in `notes`. A
    // missing "createdAt" reads as `clock`'s now.
    static SpaceModel fromJson(const nlohmann::ordered_json& json,
                               const platform::Clock& clock = platform::Clock::system(),
                               SpaceReadNotes* notes = nullptr);
    // Every field in a fixed key order; "referralFormUrl",
    // "peerViewingEnabled" and "handle" only when the record has them; the
    // viewer's computed flags never.
    nlohmann::ordered_json toJson() const;

    // The five editable values replaced; an absent template or referral
    // link keeps the current one (a given link marks the key as present);
    // an absent peer-viewing switch stays as it is.
    SpaceModel copyWith(std::string name, std::string description, bool isPrivate, std::string visibility,
                        SpaceType type, std::optional<std::string> templateId = std::nullopt,
                        std::optional<std::string> referralFormUrl = std::nullopt,
                        std::optional<bool> peerViewingEnabled = std::nullopt) const;

    // The server's count when it gave one, else the inline members.
    std::int64_t optimizedMemberCount() const;
    bool isOwner(const std::string& userId) const;
    // The owner, or an active inline member.
    bool isSpaceMember(const std::string& userId) const;
    bool viewerIsMember(const std::string& userId) const;
    bool viewerIsOwner(const std::string& userId) const;
    // The model's own rule; the authoritative check asks the server.
    bool canManageSpace() const;
    bool canAssignAdmins() const;
    // A private practice (by type or template) with neither an owning
    // organization nor a parent space.
    bool isPersonalSpace() const;
    bool canHaveSubspaces() const { return !allowedSubspaceKinds.empty(); }
    SearchResultType resultType() const { return SearchResultType::space; }

    // For logs only.
    std::string toString() const;

    bool operator==(const SpaceModel&) const = default;
};

}  // namespace quorvane
