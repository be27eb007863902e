#pragma once
// The patient-data pledge over REST ("/users/me/pii-pledge", the version
// lands on the member's record as the gRPC call does) and the photo
// attestations of posts.
#include "devserver/server/area.h"
#include "devserver/areas/pledge/attestation_store.h"
#include "devserver/areas/user/member_store.h"
#include "devserver/areas/postable/post_store.h"
#include "devserver/server/router.h"


namespace quorvane::devserver {

class PledgeApi : public Area {
public:
    explicit PledgeApi(AreaContext& context);
    std::string name() const override { return "pledge"; }
    void addRoutes(Router& router) override;

private:
    ApiReply acceptPledge(const ApiRequest& request);
    ApiReply recordAttestation(const ApiRequest& request);

    MemberStore& members_;
    const PostStore& posts_;
    AttestationStore& attestations_;
    Clock clock_;
};

}  // namespace quorvane::devserver
