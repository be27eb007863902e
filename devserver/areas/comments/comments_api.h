#pragma once
// The comments area: the seeded comments of the demo posts and their
// counts in batch. Every route needs a signed-in member.
#include "devserver/server/area.h"
#include "devserver/areas/comments/comment_store.h"
#include "devserver/areas/user/member_store.h"
#include "devserver/areas/postable/post_store.h"
#include "devserver/server/router.h"
#include "devserver/areas/spaces/space_store.h"

namespace quorvane::devserver {

class CommentsApi : public Area {
public:
    explicit CommentsApi(AreaContext& context);
    std::string name() const override { return "comments"; }
    void seed(const SeedOptions& options) override;
    void addRoutes(Router& router) override;

    static constexpr std::size_t kMaxIds = 500;

private:
    ApiReply counts(const ApiRequest& request) const;

    CommentStore& comments_;
    const MemberStore& members_;
    const PostStore& posts_;
};

}  // namespace quorvane::devserver
