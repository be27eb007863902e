#pragma once
// The posts area: the seeded posts (cases with drawn photos, articles, text
// posts, a poll in a space), the main post pages, the filtered feed with
// likes and comment counts laid over, the space feeds, one post by id,
// text posts and the spaces a post is shared to; the writes of cases and
// articles by their owners (an administrator may change or delete any); and
// the "post" resource whose owner role routes of other areas may ask for
// (still answered for a case or article its owner deleted, so the owner may
// clear what hung off it). Posts of a private space go to its members only.
#include "devserver/server/area.h"
#include "devserver/areas/comments/comment_store.h"
#include "devserver/areas/follow/follow_store.h"
#include "devserver/areas/photo/photo_store.h"
#include "devserver/areas/postable/post_store.h"
#include "devserver/server/router.h"
#include "devserver/areas/polls/poll_store.h"
#include "devserver/areas/spaces/space_store.h"

namespace quorvane::devserver {

class MemberStore;

class PostsApi : public Area {
public:
    explicit PostsApi(AreaContext& context);
    // "filtered-feed": on, or the status GET /postables/feed answers (404, 405);
    // "seed-posts": that many more cases with a photo each (feed benchmarks).
    static std::vector<AreaSetting> settings();
    static constexpr int kMaxSeedPosts = 5000;
    std::string name() const override { return "posts"; }
    void seed(const SeedOptions& options) override;
    void addRoleResolvers(AccessGate& gate) override;
    void addRoutes(Router& router) override;

    static constexpr int kPageSize = 20;

private:
    ApiReply page(const ApiRequest& request) const;
    ApiReply feed(const ApiRequest& request) const;
    ApiReply spacePosts(const ApiRequest& request) const;
    ApiReply one(const ApiRequest& request) const;
    ApiReply createText(const ApiRequest& request);
    ApiReply sharedSpaces(const ApiRequest& request) const;
    ApiReply share(const ApiRequest& request);
    ApiReply unshare(const ApiRequest& request);
    // Cases and articles: `kind` is "case" or "article".
    ApiReply createWritten(const ApiRequest& request, const std::string& kind);
    ApiReply updateWritten(const ApiRequest& request, const std::string& kind);
    ApiReply removeWritten(const ApiRequest& request, const std::string& kind);

    // Listed posts the member may see, newest first.
    std::vector<const nlohmann::ordered_json*> visible(const std::string& memberId, bool withPolls) const;
    // The read rule of posts: a private space's posts go to its members, an
    // unpublished post to its author alone.
    // `one`: a read of this post alone, which a course's graders may make of
    // an unpublished case submitted to it.
    ReadVerdict readVerdict(const nlohmann::ordered_json& post, std::string_view memberId, bool one = false) const;
    nlohmann::ordered_json withActivity(const nlohmann::ordered_json& post) const;
    // A poll post with its poll as the member sees it (the polls area's).
    nlohmann::ordered_json withPoll(nlohmann::ordered_json post, const std::string& memberId) const;
    nlohmann::ordered_json sharesOf(const std::string& postId) const;

    Store& store_;
    PostStore& posts_;
    // The post owner's first and last name hold the lower-cased needle.
    bool authorNamed(const std::string& ownerId, const std::string& needle) const;
    const MemberStore& members_;
    PhotoStore& photos_;
    const SpaceStore& spaces_;
    const FollowStore& follows_;
    const CommentStore& comments_;
    const PollStore& polls_;
    Clock clock_;
    int filteredFeedStatus_ = 0;
    int seedPosts_ = 0;
};

// The stable id of the n-th case of "seed-posts" (0-based).
std::string seededPostId(int n);

// The stable id of a seeded demo case ("crown-upper-molar").
std::string demoCaseId(std::string_view name);

}  // namespace quorvane::devserver
