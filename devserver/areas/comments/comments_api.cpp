#include "devserver/areas/comments/comments_api.h"

#include "devserver/server/access.h"
#include "devserver/areas/postable/demo_posts.h"
#include "devserver/server/demo_seed.h"
#include "devserver/server/store.h"

namespace quorvane::devserver {

using Json = nlohmann::ordered_json;

CommentsApi::CommentsApi(AreaContext& context)
    : comments_(context.store.part<CommentStore>()),
      members_(context.store.part<MemberStore>()),
      posts_(context.store.part<PostStore>()) {}

// The number of comments each demo post's plan names, by its colleagues.
void CommentsApi::seed(const SeedOptions&) {
    const char* writers[] = {"marcus-chen", "priya-natarajan", "helen-brooks"};
    for (const DemoPost& plan : demoPosts()) {
        for (int i = 0; i < plan.comments; ++i) {
            const std::string postId = demoPostId(plan);
            comments_.comments.push_back(Json{{"id", demoId("comment", plan.name + "#" + std::to_string(i))},
                                              {"postableId", postId},
                                              {"creatorId", seededMemberId(members_, writers[i % 3])},
                                              {"commentText", "Thanks for sharing this."},
                                              {"createdAt", "2026-01-05T13:00:00Z"}});
        }
    }
}

void CommentsApi::addRoutes(Router& router) {
    router.addReading("POST", "/comments/batch/counts", Access::member(), [this](ApiRequest& r) { return counts(r); });
}

// Every known post the member may see gets its count, 0 included.
ApiReply CommentsApi::counts(const ApiRequest& request) const {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    const Json* ids = body->contains("postableIds") ? &(*body)["postableIds"] : nullptr;
    if (ids == nullptr || !ids->is_array() || ids->size() > kMaxIds) {
        return invalidRequest("\"postableIds\" must be a list of at most 500 ids");
    }
    Json data = Json::object();
    for (const Json& id : *ids) {
        if (!id.is_string()) return invalidRequest("\"postableIds\" must be a list of ids");
        if (posts_.find(id.get<std::string>()) == nullptr || !request.mayRead("post", id.get<std::string>())) continue;
        data[id.get<std::string>()] = comments_.countOf(id.get<std::string>());
    }
    return jsonReply(Json{{"data", std::move(data)}});
}

}  // namespace quorvane::devserver
