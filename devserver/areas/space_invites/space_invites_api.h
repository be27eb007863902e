#pragma once
// The space-invitations area: the invitations a space's managers sent, with
// their status and times, listed to the managers of the space (or an
// administrator). The invitations live in the invites area's store, which
// also resends and cancels them.
#include "devserver/areas/invites/invite_book.h"
#include "devserver/server/area.h"
#include "devserver/server/router.h"

namespace quorvane::devserver {

class SpaceInvitesApi : public Area {
public:
    explicit SpaceInvitesApi(AreaContext& context);
    std::string name() const override { return "space_invites"; }
    void seed(const SeedOptions& options) override;
    void addRoutes(Router& router) override;

private:
    ApiReply list(const ApiRequest& request) const;

    const MemberStore& members_;
    InviteBook book_;
};

}  // namespace quorvane::devserver
