#pragma once
// The sign-on area, under "/sso": password sign-in, token refresh and
// token revocation, and the member's own signed-in sessions: the list, and
// ending one or every other. Seed: the demo member is signed in on a phone
// and in a browser as well.
#include "devserver/server/area.h"
#include "devserver/areas/user/member_store.h"
#include "devserver/server/router.h"
#include "devserver/server/token_service.h"

#include <string>
#include <vector>

namespace quorvane::devserver {

class AuthApi : public Area {
public:
    explicit AuthApi(AreaContext& context);
    std::string name() const override { return "auth"; }
    void seed(const SeedOptions& options) override;
    // A session's kind of device comes from its sign-in's User-Agent.
    std::vector<std::string> requestHeaders() const override { return {"user-agent"}; }
    void addRoutes(Router& router) override;

private:
    ApiReply sessions(const ApiRequest& request) const;
    ApiReply revokeSession(const ApiRequest& request);
    ApiReply logoutOthers(const ApiRequest& request);
    ApiReply signIn(const ApiRequest& request);
    ApiReply token(const ApiRequest& request);
    ApiReply revoke(const ApiRequest& request);

    const MemberStore& members_;
    TokenService& tokens_;
    // Checked when the e-mail is unknown, so that the answer takes as long
    // as for a wrong password.
    std::string decoyHash_;
};

}  // namespace quorvane::devserver
