#pragma once
// The follows area: the follows a member makes, the follows of a member or
// a thing, and a member's pending connect requests (only the member or an
// administrator may read those); following, asking to connect (accepted at
// once when the other member had asked too), accepting and removing a
// follow; liking a post (a follow of kind post) and taking the like back by
// its description; the post's owner (or an administrator) clearing every
// follow of a post; liking a comment (a follow of kind comment) and the
// comment's author clearing its likes; and the seeded follows. Every route needs a signed-in
// member; a member acts only for themselves.
#include "devserver/server/area.h"
#include "devserver/areas/comments/comment_store.h"
#include "devserver/areas/follow/follow_store.h"
#include "devserver/areas/user/member_store.h"
#include "devserver/areas/postable/post_store.h"
#include "devserver/server/router.h"
#include "devserver/areas/spaces/space_store.h"

namespace quorvane::devserver {

namespace follow_methods {
inline constexpr const char* kSpaceService = "vorn.v1.SpaceService";
inline constexpr const char* kListFollowing = "/vorn.v1.SpaceService/ListFollowing";
inline constexpr const char* kListFollowers = "/vorn.v1.SpaceService/ListFollowers";
inline constexpr const char* kBatchListFollowers = "/vorn.v1.SpaceService/BatchListFollowers";
inline constexpr const char* kListConnectRequests = "/vorn.v1.SpaceService/ListConnectRequests";
inline constexpr const char* kDeleteFollow = "/vorn.v1.SpaceService/DeleteFollow";
inline constexpr const char* kAcceptConnect = "/vorn.v1.SpaceService/AcceptConnect";
}  // namespace follow_methods

class FollowsApi : public Area {
public:
    explicit FollowsApi(AreaContext& context);
    std::string name() const override { return "follows"; }
    void seed(const SeedOptions& options) override;
    void addRoleResolvers(AccessGate& gate) override;
    void addRoutes(Router& router) override;
    // The SpaceService follow calls (follow_service.cpp).
    void addGrpc(GrpcServices& services) override;

private:
    struct Described {
        nlohmann::ordered_json body;
        std::string from;
        std::string to;
        std::string kind;
    };
    std::optional<Described> described(const ApiRequest& request, ApiReply& error);
    ApiReply following(const ApiRequest& request) const;
    ApiReply followers(const ApiRequest& request) const;
    ApiReply connectRequests(const ApiRequest& request) const;
    ApiReply create(const ApiRequest& request);
    ApiReply remove(const ApiRequest& request);
    ApiReply removeDescribed(const ApiRequest& request);
    ApiReply removeOfFollowed(const ApiRequest& request);
    ApiReply like(const std::string& id, const std::string& from, const std::string& postId, const ApiRequest& request);
    ApiReply addReferral(const nlohmann::ordered_json& body, const std::string& from, const std::string& to);
    ApiReply likeComment(const std::string& id, const std::string& from, const std::string& commentId,
                         const ApiRequest& request);
    ApiReply accept(const ApiRequest& request);
    ApiReply followersBatch(const ApiRequest& request) const;
    // Drops the connect requests between the two and adds the missing member
    // follows both ways.
    nlohmann::ordered_json connect(const std::string& a, const std::string& b);

    FollowStore& follows_;
    const MemberStore& members_;
    const PostStore& posts_;
    const CommentStore& comments_;
};

}  // namespace quorvane::devserver
