#pragma once
// The space-invitations area: the invitations a space's managers sent, with
// their status and times, and the managers' resend and cancel. Only the
// managers of the invitation's space (or an administrator) read or change
// them; the "invite" role resolver names them by invitation id.
#include "devserver/areas/spaces/space_store.h"
#include "devserver/server/area.h"
#include "devserver/server/router.h"
#include "devserver/server/store.h"

#include <nlohmann/json.hpp>

namespace quorvane::devserver {

struct StoredInvite {
    std::string id;
    std::string spaceId;
    std::optional<std::string> email;
    std::optional<std::string> roleOnAccept;
    // "pending", "accepted", "declined", "cancelled" or "expired".
    std::string status = "pending";
    std::optional<std::int64_t> sentAt;
    std::optional<std::int64_t> expiresAt;
    std::optional<std::string> inviterMessage;
    std::optional<std::string> phone;
    std::optional<std::string> firstName;
};

struct SpaceInviteStore {
    RecordedList<StoredInvite> invites;
    void recordChangesIn(UndoLog& undo) { invites.recordChangesIn(undo); }
};

class SpaceInvitesApi : public Area {
public:
    // An invitation runs this long from its (re)sending; within the last
    // day of it the invitation is expiring soon.
    static constexpr std::int64_t kLifetimeSeconds = 14 * 24 * 3600;
    static constexpr std::int64_t kSoonSeconds = 24 * 3600;

    explicit SpaceInvitesApi(AreaContext& context);
    std::string name() const override { return "space_invites"; }
    void seed(const SeedOptions& options) override;
    void addRoleResolvers(AccessGate& gate) override;
    void addRoutes(Router& router) override;

    nlohmann::ordered_json recordOf(const StoredInvite& invite) const;

private:
    ApiReply list(const ApiRequest& request) const;
    ApiReply cancel(const ApiRequest& request);
    ApiReply resend(const ApiRequest& request);
    std::optional<std::size_t> placeOf(const std::string& id) const;

    SpaceInviteStore& invites_;
    const SpaceStore& spaces_;
    Clock clock_;
};

// The stable id of a seeded invitation ("implant-pending").
std::string demoInviteId(std::string_view name);

}  // namespace quorvane::devserver
