#include "devserver/areas/analytics/analytics_api.h"

#include "devserver/server/access.h"
#include "devserver/areas/chat/chat_store.h"
#include "devserver/areas/comments/comment_store.h"
#include "devserver/areas/follow/follow_store.h"
#include "devserver/areas/user/member_store.h"
#include "devserver/areas/postable/post_store.h"
#include "devserver/areas/spaces/space_store.h"
#include "devserver/server/store.h"

namespace quorvane::devserver {

AnalyticsApi::AnalyticsApi(AreaContext& context) : store_(context.store) {}

void AnalyticsApi::addRoutes(Router& router) {
    router.add("GET", "/analytics/platform_stats", Access::admin(), [this](ApiRequest& r) { return platformStats(r); });
}

ApiReply AnalyticsApi::platformStats(const ApiRequest&) const {
    const auto members = store_.part<MemberStore>().records();
    const PostStore& posts = store_.part<PostStore>();
    std::int64_t cases = 0, articles = 0, listed = 0;
    for (const auto& p : posts.posts) {
        if (posts.deleted.count(p.value("id", ""))) continue;
        ++listed;
        const std::string type = p.value("postableType", "");
        if (type == "case") ++cases;
        if (type == "article") ++articles;
    }
    const auto likes = store_.part<FollowStore>().select(
        [](const nlohmann::ordered_json& f) { return f.value("followType", "") == "post"; });
    return jsonReply(nlohmann::ordered_json{{"totalUsers", members.size()},
                                            {"activeUsers", members.size()},
                                            {"totalSpaces", store_.part<SpaceStore>().spaces.size()},
                                            {"totalPosts", listed},
                                            {"totalMessages", store_.part<ChatStore>().messages.size()},
                                            {"totalArticles", articles},
                                            {"totalCases", cases},
                                            {"totalComments", store_.part<CommentStore>().comments.size()},
                                            {"totalLikes", likes.size()}});
}

}  // namespace quorvane::devserver
