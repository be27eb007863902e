#pragma once
// The photos area, for member profile photos: the thumbnail avatars of many
// members at once and the latest photo of one. A member's profile photo is
// the "photo" of its record. Every route needs a signed-in member.
#include "devserver/area.h"
#include "devserver/member_store.h"
#include "devserver/router.h"

namespace quorvane::devserver {

class PhotosApi : public Area {
public:
    explicit PhotosApi(AreaContext& context);
    std::string name() const override { return "photos"; }
    void addRoutes(Router& router) override;

    static constexpr std::size_t kMaxParentIds = 500;

private:
    ApiReply byParents(const ApiRequest& request) const;
    ApiReply lastOfParent(const ApiRequest& request) const;

    const MemberStore& members_;
};

}  // namespace quorvane::devserver
