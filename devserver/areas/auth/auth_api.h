#pragma once
// The sign-on area, under "/sso": password sign-in, token refresh and
// token revocation.
#include "devserver/server/area.h"
#include "devserver/areas/user/member_store.h"
#include "devserver/server/router.h"
#include "devserver/server/token_service.h"

#include <string>

namespace quorvane::devserver {

class AuthApi : public Area {
public:
    explicit AuthApi(AreaContext& context);
    std::string name() const override { return "auth"; }
    void addRoutes(Router& router) override;

private:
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
