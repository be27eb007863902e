#pragma once
// The comments area: the seeded comments of the demo posts and their
// counts in batch. Every route needs a signed-in member.
#include "devserver/area.h"
#include "devserver/comment_store.h"
#include "devserver/member_store.h"
#include "devserver/post_store.h"
#include "devserver/router.h"
#include "devserver/space_store.h"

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
