#pragma once
// The member endpoints: single members, batches, the member list, the own
// metadata and profile changes. Every route needs a signed-in member; only
// the member or an administrator may change a profile or read its metadata.
#include "devserver/clock.h"
#include "devserver/router.h"
#include "devserver/store.h"

namespace quorvane::devserver {

class UsersApi {
public:
    UsersApi(Store& store, Clock clock);
    void addRoutes(Router& router);

private:
    ApiReply member(const ApiRequest& request) const;
    ApiReply list(const ApiRequest& request) const;
    ApiReply batch(const ApiRequest& request, bool summary) const;
    ApiReply metadata(const ApiRequest& request) const;
    ApiReply updateProfile(const ApiRequest& request);

    Store& store_;
    Clock clock_;
};

}  // namespace quorvane::devserver
