#pragma once
// The sign-on endpoints, under "/sso": password sign-in, token refresh and
// token revocation.
#include "devserver/router.h"
#include "devserver/store.h"
#include "devserver/token_service.h"

#include <string>

namespace quorvane::devserver {

class AuthApi {
public:
    AuthApi(Store& store, TokenService& tokens, int passwordHashIterations);
    void addRoutes(Router& router);

private:
    ApiReply signIn(const ApiRequest& request);
    ApiReply token(const ApiRequest& request);
    ApiReply revoke(const ApiRequest& request);

    Store& store_;
    TokenService& tokens_;
    // Checked when the e-mail is unknown, so that the answer takes as long
    // as for a wrong password.
    std::string decoyHash_;
};

}  // namespace quorvane::devserver
