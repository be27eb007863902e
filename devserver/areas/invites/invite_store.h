#pragma once
// The invitations of the local backend, one store for every kind: into a
// space, an organization or a practice, and to the platform itself. The
// space-invitations area lists a space's over it; the invites area owns the
// rest (sending, answering, the public view, e-mail codes).
#include "devserver/server/store.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace quorvane::devserver {

struct StoredInvite {
    std::string id;
    // "space", "organization", "practice", ...; empty for the platform.
    std::string contextType;
    std::string contextId;
    std::optional<std::string> email;
    std::optional<std::string> roleOnAccept;
    // "pending", "accepted", "declined", "cancelled" or "expired".
    std::string status = "pending";
    std::optional<std::int64_t> sentAt;
    std::optional<std::int64_t> expiresAt;
    std::optional<std::string> inviterMessage;
    std::optional<std::string> phone;
    std::optional<std::string> firstName;
    // The sender; empty when nobody in particular sent it.
    std::string inviterId;
    std::optional<std::string> npiPrefill;
    // The note of a platform invitation.
    std::optional<std::string> message;
    // The member type the newcomer is asked to join as ("dentist").
    std::optional<std::string> memberType;
    std::optional<std::int64_t> acceptedAt;
    std::optional<std::int64_t> declinedAt;

    bool inSpace(const std::string& spaceId) const { return contextType == "space" && contextId == spaceId; }
};

// A code mailed to an invitation's address, confirmed once.
struct InviteEmailCode {
    std::string inviteId;
    std::string code;
    std::int64_t expiresAt = 0;
    int wrongTries = 0;
    bool used = false;
};

// What a confirmed code gives: the address is proven for a while.
struct InviteEmailProof {
    std::string inviteId;
    std::int64_t expiresAt = 0;
};

// The codes sent for one invitation, for the resend limits.
struct InviteCodeSends {
    std::int64_t lastAt = 0;
    std::int64_t windowStart = 0;
    int inWindow = 0;
    int total = 0;
};

// Public requests counted in the current minute, by what they asked for.
struct InvitePublicHits {
    std::int64_t minute = 0;
    int count = 0;
};

struct InviteStore {
    RecordedList<StoredInvite> invites;
    // By verification id.
    RecordedMap<std::string, InviteEmailCode> codes;
    // By the SHA-256 of the token: the token itself is never kept.
    RecordedMap<std::string, InviteEmailProof> proofs;
    RecordedMap<std::string, InviteCodeSends> sends;
    RecordedMap<std::string, InvitePublicHits> publicHits;
    // A test's fault for the next InviteService call: "unimplemented",
    // "internal", "unavailable", or "" for none.
    RecordedValue<std::string> grpcFault;
    // Where the area's mail goes (the gRPC service's resends too); set when
    // the area is made, not data.
    std::function<void(const std::string&)> mailbox;

    void recordChangesIn(UndoLog& undo) {
        invites.recordChangesIn(undo);
        codes.recordChangesIn(undo);
        proofs.recordChangesIn(undo);
        sends.recordChangesIn(undo);
        publicHits.recordChangesIn(undo);
        grpcFault.recordChangesIn(undo);
    }

    std::optional<std::size_t> placeOf(const std::string& id) const {
        for (std::size_t i = 0; i < invites.size(); ++i)
            if (invites[i].id == id) return i;
        return std::nullopt;
    }
    const StoredInvite* find(const std::string& id) const {
        auto place = placeOf(id);
        return place ? &invites[*place] : nullptr;
    }
};

}  // namespace quorvane::devserver
