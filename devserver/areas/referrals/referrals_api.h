#pragma once
// The referral networks: whom a member refers patients to and who refers
// patients to the member. A member who is on neither side has no network.
// Each member reads only their own.
#include <string>
#include <utility>
#include <vector>

#include "devserver/areas/follow/follow_store.h"
#include "devserver/areas/referrals/referral_join_store.h"
#include "devserver/areas/user/member_store.h"
#include "devserver/server/area.h"
#include "devserver/server/router.h"

namespace quorvane::devserver {

class ReferralsApi : public Area {
public:
    explicit ReferralsApi(AreaContext& context);
    // "referral-join": on, or off (every join-and-vouch call answers
    // "failed_precondition:flag_off").
    static std::vector<AreaSetting> settings();
    std::string name() const override { return "referrals"; }
    void seed(const SeedOptions& options) override;
    void addRoutes(Router& router) override;
    // vorn.v1.ReferralService (referral_service.cpp, over referral_join_store.h).
    void addGrpc(GrpcServices& services) override;

private:
    ApiReply mine(const ApiRequest& request) const;
    void seedJoins();
    nlohmann::ordered_json personOf(const std::string& id, const ApiRequest& request) const;

    const MemberStore& members_;
    const FollowStore& follows_;
    ReferralJoinStore& joins_;
    Clock clock_;
    // (refers, referred) member ids, as seeded.
    std::vector<std::pair<std::string, std::string>> referrals_;
};

}  // namespace quorvane::devserver
