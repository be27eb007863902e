#include "devserver/follows_api.h"

#include "devserver/demo_seed.h"
#include "devserver/store.h"

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;

bool isConnect(const Json& f) { return f.value("followType", "") == "connect"; }

Json listOf(std::vector<Json> follows) {
    Json out = Json::array();
    for (auto& f : follows) out.push_back(std::move(f));
    return out;
}

}  // namespace

FollowsApi::FollowsApi(AreaContext& context)
    : follows_(context.store.part<FollowStore>()), members_(context.store.part<MemberStore>()) {}

// Who follows whom among the seeded members, and the pending connect
// requests: the demo member has colleagues (follows both ways), a follower,
// and one connect request each way.
void FollowsApi::seed(const SeedOptions&) {
    struct Edge {
        const char* from;
        const char* to;
        const char* kind;
    };
    const Edge edges[] = {
        {"dana-reyes", "marcus-chen", "user"},      {"marcus-chen", "dana-reyes", "user"},
        {"dana-reyes", "priya-natarajan", "user"},  {"priya-natarajan", "dana-reyes", "user"},
        {"helen-brooks", "dana-reyes", "user"},     {"sam-okafor", "marcus-chen", "user"},
        {"sam-okafor", "dana-reyes", "connect"},    {"dana-reyes", "grace-liu", "connect"},
    };
    for (const auto& e : edges) {
        const std::string from = seededMemberId(members_, e.from);
        const std::string to = seededMemberId(members_, e.to);
        follows_.add({{"id", demoId("follow", std::string(e.from) + ">" + e.to + ":" + e.kind)},
                     {"followerId", from},
                     {"followingId", to},
                     {"followType", e.kind}});
    }
}


void FollowsApi::addRoutes(Router& router) {
    router.add("GET", "/follows/:id", Access::member(), [this](ApiRequest& r) { return following(r); });
    router.add("GET", "/follows/by_following_id/:id", Access::member(),
               [this](ApiRequest& r) { return followers(r); });
    router.add("GET", "/follows/connect/:id", Access::memberInPath("id").orAdmin(),
               [this](ApiRequest& r) { return connectRequests(r); });
}

ApiReply FollowsApi::following(const ApiRequest& request) const {
    const std::string id = request.param("id");
    return jsonReply(listOf(
        follows_.select([&](const Json& f) { return !isConnect(f) && f.value("followerId", "") == id; })));
}

ApiReply FollowsApi::followers(const ApiRequest& request) const {
    const std::string id = request.param("id");
    return jsonReply(listOf(
        follows_.select([&](const Json& f) { return !isConnect(f) && f.value("followingId", "") == id; })));
}

ApiReply FollowsApi::connectRequests(const ApiRequest& request) const {
    const std::string id = request.param("id");
    return jsonReply(listOf(follows_.select([&](const Json& f) {
        return isConnect(f) && (f.value("followerId", "") == id || f.value("followingId", "") == id);
    })));
}

}  // namespace quorvane::devserver
