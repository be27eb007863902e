#pragma once
// The follow reads: the follows a member makes, the follows of a member or
// a thing, and a member's pending connect requests (only the member or an
// administrator may read those). Every route needs a signed-in member.
#include "devserver/router.h"
#include "devserver/store.h"

namespace quorvane::devserver {

class FollowsApi {
public:
    explicit FollowsApi(Store& store) : store_(store) {}
    void addRoutes(Router& router);

private:
    ApiReply following(const ApiRequest& request) const;
    ApiReply followers(const ApiRequest& request) const;
    ApiReply connectRequests(const ApiRequest& request) const;

    Store& store_;
};

}  // namespace quorvane::devserver
