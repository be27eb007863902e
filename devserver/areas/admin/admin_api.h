#pragma once
// The administrators area of the sign-on service: GET
// "/sso/admin/users/:id?applicationId=", whether a member is a platform
// administrator, for the member themselves or an administrator.
#include "devserver/server/area.h"

namespace quorvane::devserver {

class MemberStore;

class AdminApi : public Area {
public:
    explicit AdminApi(AreaContext& context);
    std::string name() const override { return "admin"; }
    void addRoutes(Router& router) override;

private:
    MemberStore& members_;
};

}  // namespace quorvane::devserver
