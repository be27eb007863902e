#pragma once
// The administrators area of the sign-on service: GET
// "/sso/admin/users/:id?applicationId=", whether a member is a platform
// administrator, for the member themselves or an administrator; and POST
// "/sso/admin/users/bulk-actions", administrators changing many accounts'
// roles, or suspending and activating them, at once; and the platform
// invitations administrators send and look up (POST and GET "/admin/invites").
#include "devserver/areas/invites/invite_book.h"
#include "devserver/server/area.h"
#include "devserver/server/router.h"

namespace quorvane::devserver {

class MemberStore;

class AdminApi : public Area {
public:
    explicit AdminApi(AreaContext& context);
    std::string name() const override { return "admin"; }
    // "extra-accounts": that many generated accounts besides the seeded
    // members, for paging tests and benchmarks.
    static std::vector<AreaSetting> settings();
    void addRoutes(Router& router) override;
    void seed(const SeedOptions& options) override;

private:
    ApiReply bulkActions(const ApiRequest& request);
    ApiReply invitePlatform(const ApiRequest& request);
    ApiReply listPlatformInvites(const ApiRequest& request) const;
    nlohmann::ordered_json platformInviteRecord(const StoredInvite& invite) const;

    MemberStore& members_;
    InviteBook book_;
    int extraAccounts_ = 0;
};

}  // namespace quorvane::devserver
