#pragma once
// Signing in with a Google or Apple account, under "/sso/public/auth/social"
// (only with "--social-sign-in on"): an identity token of a seeded outside
// account answers a session when the account belongs to a member, else a
// link token with the pending invitation sent to its address; a link token
// answers a session once an account has been made with it. Seed: five
// outside accounts (see README.md).
#include "devserver/areas/social_sign_in/social_accounts.h"
#include "devserver/areas/invites/invite_store.h"
#include "devserver/areas/user/member_store.h"
#include "devserver/server/area.h"
#include "devserver/server/router.h"
#include "devserver/server/token_service.h"

#include <string>
#include <vector>

namespace quorvane::devserver {

class SocialSignInApi : public Area {
public:
    explicit SocialSignInApi(AreaContext& context);
    std::string name() const override { return "social_sign_in"; }
    static std::vector<AreaSetting> settings();
    void seed(const SeedOptions& options) override;
    void addRoutes(Router& router) override;

private:
    ApiReply exchange(const ApiRequest& request);
    ApiReply picture(const ApiRequest& request) const;
    ApiReply signedIn(const std::string& memberId);
    std::optional<std::string> pendingInviteFor(const std::string& email) const;

    SocialAccountStore& store_;
    const MemberStore& members_;
    const InviteStore& invites_;
    TokenService& tokens_;
    Clock clock_;
};

}  // namespace quorvane::devserver
