#pragma once
// Photo reads by owner, for member profile photos: the thumbnail avatars of
// many members at once and the latest photo of one. A member's profile
// photo is the "photo" of its record. Every route needs a signed-in member.
#include "devserver/router.h"
#include "devserver/store.h"

namespace quorvane::devserver {

class PhotosApi {
public:
    explicit PhotosApi(Store& store) : store_(store) {}
    void addRoutes(Router& router);

    static constexpr std::size_t kMaxParentIds = 500;

private:
    ApiReply byParents(const ApiRequest& request) const;
    ApiReply lastOfParent(const ApiRequest& request) const;

    Store& store_;
};

}  // namespace quorvane::devserver
