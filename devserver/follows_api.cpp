#include "devserver/follows_api.h"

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

void FollowsApi::addRoutes(Router& router) {
    router.add("GET", "/follows/:id", Access::member, [this](ApiRequest& r) { return following(r); });
    router.add("GET", "/follows/by_following_id/:id", Access::member, [this](ApiRequest& r) { return followers(r); });
    router.add("GET", "/follows/connect/:id", Access::member, [this](ApiRequest& r) { return connectRequests(r); });
}

ApiReply FollowsApi::following(const ApiRequest& request) const {
    const std::string id = request.param("id");
    return jsonReply(listOf(
        store_.follows.select([&](const Json& f) { return !isConnect(f) && f.value("followerId", "") == id; })));
}

ApiReply FollowsApi::followers(const ApiRequest& request) const {
    const std::string id = request.param("id");
    return jsonReply(listOf(
        store_.follows.select([&](const Json& f) { return !isConnect(f) && f.value("followingId", "") == id; })));
}

ApiReply FollowsApi::connectRequests(const ApiRequest& request) const {
    const std::string id = request.param("id");
    if (id != request.memberId && !store_.members.isAdmin(request.memberId)) {
        return forbidden("Only the member can read their own connect requests.");
    }
    return jsonReply(listOf(store_.follows.select([&](const Json& f) {
        return isConnect(f) && (f.value("followerId", "") == id || f.value("followingId", "") == id);
    })));
}

}  // namespace quorvane::devserver
