#pragma once
// The referral networks: whom a member refers patients to and who refers
// patients to the member, each link a follow of kind referral. Each member
// reads only their own; the member a link points to may hide it from their
// "Refers to me".
#include <string>
#include <vector>

#include "devserver/areas/follow/follow_store.h"
#include "devserver/areas/referrals/referral_join_store.h"
#include "devserver/areas/spaces/space_store.h"
#include "devserver/areas/user/member_store.h"
#include "devserver/server/area.h"
#include "devserver/server/router.h"

namespace quorvane::devserver {

// The referral links their targets hid, by follow id.
struct ReferralLinkStore {
    RecordedSet<std::string> hidden;
    void recordChangesIn(UndoLog& undo) { hidden.recordChangesIn(undo); }
};

class ReferralsApi : public Area {
public:
    explicit ReferralsApi(AreaContext& context);
    // "referral-join": on, or off (every join-and-vouch call answers
    // "failed_precondition:flag_off"); "referral-list": on, or off (GET
    // "/users/me/referrals" answers 404: the network is not offered).
    static std::vector<AreaSetting> settings();
    std::string name() const override { return "referrals"; }
    void seed(const SeedOptions& options) override;
    void addRoutes(Router& router) override;
    // vorn.v1.ReferralService (referral_service.cpp, over referral_join_store.h).
    void addGrpc(GrpcServices& services) override;

private:
    ApiReply mine(const ApiRequest& request) const;
    ApiReply setHidden(const ApiRequest& request, bool hidden);
    void seedLinks();
    void seedJoins();
    nlohmann::ordered_json personOf(const std::string& id, const ApiRequest& request) const;

    const MemberStore& members_;
    FollowStore& follows_;
    const SpaceStore& spaces_;
    ReferralJoinStore& joins_;
    ReferralLinkStore& links_;
    Clock clock_;
    bool listOff_ = false;
};

}  // namespace quorvane::devserver
