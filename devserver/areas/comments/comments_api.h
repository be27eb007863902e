#pragma once
// The comments area: the comments of a post (the newest page, or a window
// counted from the oldest), one comment, writing a comment as the acting
// member and deleting one's own (with its likes and photos), the counts of
// many posts, and the seeded comments. Every route needs a signed-in
// member; a post the member may not see answers as an unknown one.
#include "devserver/server/area.h"
#include "devserver/areas/comments/comment_store.h"
#include "devserver/areas/follow/follow_store.h"
#include "devserver/areas/photo/photo_store.h"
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
    // The page a read without an offset answers: the newest comments.
    static constexpr std::size_t kNewestPage = 200;
    static constexpr std::int64_t kMaxLimit = 500;
    // The seeded case with many comments, for paging older ones.
    static constexpr const char* kBusyCase = "case-5";
    static constexpr int kBusyCaseComments = 350;

private:
    ApiReply counts(const ApiRequest& request) const;
    ApiReply byPost(const ApiRequest& request) const;
    ApiReply one(const ApiRequest& request) const;
    ApiReply create(const ApiRequest& request);
    ApiReply remove(const ApiRequest& request);
    // A known post the member may see (a withdrawn one is unknown).
    bool visiblePost(const ApiRequest& request, const std::string& postId) const;
    bool sharedTo(const std::string& postId, const std::string& spaceId) const;

    CommentStore& comments_;
    FollowStore& follows_;
    PhotoStore& photos_;
    const MemberStore& members_;
    const PostStore& posts_;
    Clock clock_;
};

}  // namespace quorvane::devserver
