#pragma once
// The spaces the local backend knows, as one part of the store: each space
// with its record, its member entries and their roles, its subspaces (by
// parent id), the join requests waiting on it, and the organizations that
// own spaces. A space's content (its feed, its members) is readable to its
// members, to the managers of its parent, and to anyone when its join
// policy is "public".
#include "devserver/server/store.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace quorvane::devserver {

// Someone on a space's roster who has no account here (the generated
// members of large spaces): the name the member list shows.
struct RosterPerson {
    std::string firstName;
    std::string lastName;
    std::string position = "dentalStudent";
};

struct StoredSpaceMember {
    std::string userId;
    std::string role = "member";  // "owner", "admin" or "member"
    std::string joinedAt;
    std::optional<std::string> invitedBy;
    bool isActive = true;
    // A faculty title in a school ("Professor").
    std::optional<std::string> title;
    // Set for a roster entry without an account.
    std::optional<RosterPerson> person;
};

struct StoredSpace {
    std::string id;
    std::string name;
    // Hidden from Discover.
    bool isPrivate = false;
    std::vector<StoredSpaceMember> members;
    std::string description;
    std::string ownerId;
    // The join policy: "public", "organization" or "private".
    std::string visibility = "public";
    std::string type = "public";
    std::optional<std::string> templateId;
    std::optional<std::string> ownerOrganizationId;
    std::optional<std::string> parentSpaceId;
    std::optional<std::string> subspaceKind;
    std::optional<std::string> startsAt;
    std::optional<std::string> endsAt;
    std::vector<std::string> allowedSubspaceKinds;
    std::vector<std::string> allowedEmailDomains;
    // Set: the record has the key, null included.
    std::optional<std::optional<std::string>> referralFormUrl;
    std::optional<std::string> address;
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<std::string> handle;
    std::optional<std::string> photoId;
    std::optional<bool> peerViewingEnabled;
    bool isDemo = false;
    // Set by an administrator's archive.
    std::optional<std::string> archivedAt;
    std::string createdBy;
    std::string createdAt;
    std::string updatedAt;

    // The member's entry, active or not.
    const StoredSpaceMember* entry(const std::string& memberId) const {
        for (const auto& m : members) {
            if (m.userId == memberId) return &m;
        }
        return nullptr;
    }
    // An active member (the owner is one).
    bool hasMember(const std::string& memberId) const {
        const StoredSpaceMember* m = entry(memberId);
        return m != nullptr && m->isActive;
    }
    // The member's role while active: "owner", "admin", "member", or none.
    std::optional<std::string> roleOf(const std::string& memberId) const {
        const StoredSpaceMember* m = entry(memberId);
        if (m == nullptr || !m->isActive) return std::nullopt;
        return m->role;
    }
    bool isManagedBy(const std::string& memberId) const {
        auto role = roleOf(memberId);
        return role == "owner" || role == "admin";
    }
};

struct StoredJoinRequest {
    std::string id;
    std::string spaceId;
    std::string userId;
    std::string status = "pending";  // "pending", "approved", "denied"
    std::optional<std::string> message;
    std::string createdAt;
};

struct StoredOrganization {
    std::string id;
    std::string name;
    // What the organization is outside the network ("dental_school", "dso").
    std::string externalType;
    // Its id in that outside list (a school's code); empty when none.
    std::string externalId{};
    std::string address{};
    // The organization above it (a practice's DSO); none at the top.
    std::optional<std::string> parentId{};
};

struct SpaceStore {
    RecordedList<StoredSpace> spaces;
    RecordedList<StoredJoinRequest> joinRequests;
    RecordedList<StoredOrganization> organizations;
    RecordedValue<int> nextNumber;

    void recordChangesIn(UndoLog& undo) {
        spaces.recordChangesIn(undo);
        joinRequests.recordChangesIn(undo);
        organizations.recordChangesIn(undo);
        nextNumber.recordChangesIn(undo);
    }

    const StoredSpace* find(const std::string& id) const {
        for (const auto& s : spaces) {
            if (s.id == id) return &s;
        }
        return nullptr;
    }
    std::optional<std::size_t> placeOf(const std::string& id) const {
        for (std::size_t i = 0; i < spaces.size(); ++i) {
            if (spaces[i].id == id) return i;
        }
        return std::nullopt;
    }
    const StoredOrganization* organization(const std::string& id) const {
        for (const auto& o : organizations) {
            if (o.id == id) return &o;
        }
        return nullptr;
    }
    // Owner or admin of the space, or of its parent.
    bool isManager(const StoredSpace& space, const std::string& memberId) const {
        if (space.isManagedBy(memberId)) return true;
        if (!space.parentSpaceId) return false;
        const StoredSpace* parent = find(*space.parentSpaceId);
        return parent != nullptr && parent->isManagedBy(memberId);
    }
    // The space's content (its posts, its members) may be shown to the member.
    bool contentReadable(const StoredSpace& space, const std::string& memberId) const {
        return space.visibility == "public" || space.hasMember(memberId) || isManager(space, memberId);
    }
    // A post of that space may be shown to the member: no space, or a space
    // whose content the member may read.
    bool mayRead(const std::string& spaceId, const std::string& memberId) const {
        if (spaceId.empty()) return true;
        const StoredSpace* s = find(spaceId);
        return s == nullptr || contentReadable(*s, memberId);
    }
    // The space or its parent is a dental school: members leave through
    // the school.
    bool inDentalSchool(const StoredSpace& space) const {
        auto school = [this](const StoredSpace& s) {
            if (s.templateId == "dental_school" || s.type == "dentalSchool") return true;
            const StoredOrganization* o = s.ownerOrganizationId ? organization(*s.ownerOrganizationId) : nullptr;
            return o != nullptr && o->externalType == "dental_school";
        };
        if (school(space)) return true;
        const StoredSpace* parent = space.parentSpaceId ? find(*space.parentSpaceId) : nullptr;
        return parent != nullptr && school(*parent);
    }
};

}  // namespace quorvane::devserver
