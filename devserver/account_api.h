#pragma once
// The signed-in member's own account on the sign-on service: changing the
// password, signing out every device and deleting the account. Every route
// needs a signed-in member and acts on that member only.
#include "devserver/router.h"
#include "devserver/store.h"
#include "devserver/token_service.h"

#include <map>
#include <mutex>
#include <string>

namespace quorvane::devserver {

class AccountApi {
public:
    AccountApi(Store& store, TokenService& tokens, int passwordHashIterations);
    void addRoutes(Router& router);

    // Wrong current passwords in a row before the change is refused outright.
    static constexpr int kMaxFailedAttempts = 5;
    static constexpr std::size_t kMinPasswordLength = 8;

private:
    ApiReply changePassword(const ApiRequest& request);
    ApiReply logoutAll(const ApiRequest& request);
    ApiReply deleteAccount(const ApiRequest& request);

    Store& store_;
    TokenService& tokens_;
    int passwordHashIterations_;
    std::mutex mutex_;
    std::map<std::string, int> failedAttempts_;
};

}  // namespace quorvane::devserver
