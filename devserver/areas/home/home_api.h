#pragma once
// The home area: GET "/api/me/this-week", the signed-in member's weekly
// summary, read from the posts and likes the store holds. Only the token's
// member is ever summed up; the route takes no member id.
#include "devserver/server/area.h"
#include "devserver/server/router.h"

namespace quorvane::devserver {

struct CredentialsStore;
class FollowStore;
struct PostStore;

class HomeApi : public Area {
public:
    explicit HomeApi(AreaContext& context);
    std::string name() const override { return "home"; }
    void addRoutes(Router& router) override;

private:
    ApiReply thisWeek(const ApiRequest& request) const;

    PostStore& posts_;
    FollowStore& follows_;
    CredentialsStore& vaults_;
    Clock clock_;
};

}  // namespace quorvane::devserver
