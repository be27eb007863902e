#pragma once
// The account area: the signed-in member's own account on the sign-on service: changing the
// password, signing out every device and deleting the account. Every route
// needs a signed-in member and acts on that member only.
#include "devserver/server/area.h"
#include "devserver/areas/follow/follow_store.h"
#include "devserver/areas/user/member_store.h"
#include "devserver/server/router.h"
#include "devserver/server/token_service.h"

#include <map>
#include <string>

namespace quorvane::devserver {

class AccountApi : public Area {
public:
    explicit AccountApi(AreaContext& context);
    std::string name() const override { return "account"; }
    void addRoutes(Router& router) override;

    // Wrong current passwords in a row before the change is refused outright.
    static constexpr int kMaxFailedAttempts = 5;
    static constexpr std::size_t kMinPasswordLength = 8;

private:
    ApiReply changePassword(const ApiRequest& request);
    ApiReply logoutAll(const ApiRequest& request);
    ApiReply deleteAccount(const ApiRequest& request);

    MemberStore& members_;
    FollowStore& follows_;
    TokenService& tokens_;
    int passwordHashIterations_;
    std::map<std::string, int> failedAttempts_;
};

}  // namespace quorvane::devserver
