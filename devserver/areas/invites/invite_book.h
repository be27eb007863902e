#pragma once
// What an invitation is and may become, for REST and gRPC alike: its record
// in the invitation record's own keys, its public view, who may see, answer,
// resend or cancel it, and those changes. Callers have checked the policy of
// their route; the book checks again, so the gRPC methods (member policy
// only) refuse in band what REST's gate refuses before the handler.
#include "devserver/areas/invites/invite_store.h"
#include "devserver/server/area.h"
#include "devserver/server/clock.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace quorvane::devserver {

class MemberStore;
struct OrganizationStore;
struct SpaceStore;

// The outcome of a change: 200 with `body`, or a refusal.
struct InviteOutcome {
    int status = 200;
    std::string error;
    std::string message;
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    bool ok() const { return status < 300; }
    static InviteOutcome refused(int status, std::string error, std::string message) {
        return InviteOutcome{status, std::move(error), std::move(message), nlohmann::ordered_json::object()};
    }
};

class InviteBook {
public:
    // An invitation runs this long from its (re)sending; within the last
    // day of it the invitation is expiring soon.
    static constexpr std::int64_t kLifetimeSeconds = 14 * 24 * 3600;
    static constexpr std::int64_t kSoonSeconds = 24 * 3600;

    // Without a mailbox, the one the invites area left in the store.
    InviteBook(Store& store, Clock clock, Mailbox mailbox = nullptr);

    std::int64_t now() const { return clock_(); }
    static bool resolved(const StoredInvite& invite);
    bool expired(const StoredInvite& invite) const;
    bool actionable(const StoredInvite& invite) const { return !resolved(invite) && !expired(invite); }

    // The record as the lists give it (snake_case keys, the two flags).
    nlohmann::ordered_json record(const StoredInvite& invite) const;
    // What a newcomer may read before signing in.
    nlohmann::ordered_json publicView(const StoredInvite& invite) const;

    bool addressedTo(const StoredInvite& invite, const std::string& memberId) const;
    // The sender, the managers of its space, organization or practice, or an administrator.
    bool mayManage(const StoredInvite& invite, const std::string& memberId) const;
    bool managesContext(const std::string& contextType, const std::string& contextId,
                        const std::string& memberId) const;
    std::optional<std::string> contextName(const StoredInvite& invite) const;
    std::optional<std::string> memberName(const std::string& memberId) const;
    std::optional<std::string> memberEmail(const std::string& memberId) const;

    // Sent by the member or addressed to them, newest first.
    std::vector<const StoredInvite*> memberList(const std::string& memberId) const;
    // Open ones addressed to the member, newest first.
    std::vector<const StoredInvite*> pendingFor(const std::string& memberId) const;
    std::vector<const StoredInvite*> spaceList(const std::string& spaceId) const;
    // The space's open invitation to the address (its e-mail key), if any.
    const StoredInvite* openInSpace(const std::string& spaceId, const std::string& emailKey) const;
    bool spaceExists(const std::string& spaceId) const;
    bool isAdmin(const std::string& memberId) const;

    InviteOutcome answer(const std::string& memberId, const std::string& inviteId, bool accept);
    InviteOutcome resend(const std::string& memberId, const std::string& inviteId);
    InviteOutcome cancel(const std::string& memberId, const std::string& inviteId);
    // The newcomer joins what the invitation leads into; true when a
    // membership was made (or was there).
    bool join(const StoredInvite& invite, const std::string& memberId);

    // A new invitation, sent now, mailed when it has an address; its id a random 128-bit value.
    const StoredInvite& add(StoredInvite invite);
    static std::string newInviteId();
    void mail(const StoredInvite& invite) const;

    // Counts one public request for `key`; the seconds to wait once `limit`
    // were asked for this minute.
    std::optional<std::int64_t> throttled(const std::string& key, int limit);
    const Mailbox& mailbox() const { return mailbox_; }

    InviteStore& store() { return invites_; }
    const InviteStore& store() const { return invites_; }

private:
    InviteStore& invites_;
    MemberStore& members_;
    SpaceStore& spaces_;
    OrganizationStore& organizations_;
    Clock clock_;
    Mailbox mailbox_;
};

// The stable id of a seeded invitation ("implant-pending").
std::string demoInviteId(std::string_view name);

// Whether `text` may name a patient (the cases' rule): 422 possible_phi.
bool inviteTextMayNamePatient(const std::string& text);

}  // namespace quorvane::devserver
