#pragma once
// The members area: single members, batches, the member list, the own
// metadata and profile changes, and the seeded members. Every route needs a
// signed-in member; only the member or an administrator may change a
// profile or read its metadata. Other members' e-mail and phone show only
// as their sharing settings allow (contact_privacy.h).
#include "devserver/server/area.h"
#include "devserver/areas/user/contact_privacy.h"
#include "devserver/areas/user/member_store.h"
#include "devserver/server/router.h"

namespace quorvane::devserver {

class UsersApi : public Area {
public:
    explicit UsersApi(AreaContext& context);
    std::string name() const override { return "users"; }
    void seed(const SeedOptions& options) override;
    void addRoutes(Router& router) override;

private:
    ApiReply member(const ApiRequest& request) const;
    ApiReply privacy(const ApiRequest& request) const;
    ApiReply list(const ApiRequest& request) const;
    ApiReply batch(const ApiRequest& request, bool summary) const;
    ApiReply metadata(const ApiRequest& request) const;
    ApiReply updateProfile(const ApiRequest& request);
    nlohmann::ordered_json forViewer(nlohmann::ordered_json record, const ApiRequest& request) const;

    MemberStore& members_;
    const FollowStore& follows_;
    Clock clock_;
};

}  // namespace quorvane::devserver
