#include "devserver/areas/blocks/blocks_api.h"

#include "devserver/server/access.h"
#include "devserver/server/demo_seed.h"

namespace quorvane::devserver {

namespace {

using Json = nlohmann::ordered_json;

bool blockIs(const Json& b, const std::string& blocker, const std::string& blocked) {
    return b.value("blockerId", "") == blocker && b.value("blockedId", "") == blocked;
}

}  // namespace

BlocksApi::BlocksApi(AreaContext& context)
    : blocks_(context.store.part<BlockStore>()),
      follows_(context.store.part<FollowStore>()),
      members_(context.store.part<MemberStore>()),
      clock_(context.clock ? context.clock : Clock(systemNow)) {}

void BlocksApi::seed(const SeedOptions&) {
    blocks_.blocks.push_back(Json{{"blockerId", demoMemberId("grace-liu")},
                                  {"blockedId", demoMemberId("sam-okafor")},
                                  {"createdAt", utcTimestamp(clock_())}});
}

void BlocksApi::addRoutes(Router& router) {
    router.add("GET", "/users/me/blocks", Access::member(), [this](ApiRequest& r) { return list(r); });
    router.add("POST", "/users/me/blocks", Access::member(), [this](ApiRequest& r) { return block(r); });
    router.add("DELETE", "/users/me/blocks/:id", Access::member(), [this](ApiRequest& r) { return unblock(r); });
}

ApiReply BlocksApi::list(const ApiRequest& request) const {
    Json data = Json::array();
    for (const Json& b : blocks_.blocks) {
        if (b.value("blockerId", "") != request.memberId) continue;
        const std::string id = b.value("blockedId", "");
        Json entry{{"id", id}, {"blockedAt", b.value("createdAt", "")}};
        if (auto record = members_.record(id)) {
            entry["firstName"] = record->value("firstName", "");
            entry["lastName"] = record->value("lastName", "");
            if (auto handle = record->find("handle"); handle != record->end()) entry["handle"] = *handle;
        }
        data.push_back(std::move(entry));
    }
    return jsonReply(Json{{"data", data}});
}

ApiReply BlocksApi::block(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    const std::string other = fields.requiredText("userId", 200);
    if (!fields.ok()) return fields.refusal();
    const std::string& me = request.memberId;
    if (other == me) return invalidField("userId", "You cannot block yourself.");
    if (!members_.contains(other)) return notFound("No such member.");
    for (const Json& b : blocks_.blocks)
        if (blockIs(b, me, other)) return jsonReply(Json{{"id", other}, {"blocked", true}});
    blocks_.blocks.push_back(Json{{"blockerId", me}, {"blockedId", other}, {"createdAt", utcTimestamp(clock_())}});
    follows_.removeIf([&](const Json& f) {
        const std::string from = f.value("followerId", "");
        const std::string to = f.value("followingId", "");
        return (from == me && to == other) || (from == other && to == me);
    });
    return jsonReply(Json{{"id", other}, {"blocked", true}}, 201);
}

ApiReply BlocksApi::unblock(const ApiRequest& request) {
    const std::string other = request.param("id");
    const std::string& me = request.memberId;
    const std::size_t gone = blocks_.blocks.eraseIf([&](const Json& b) { return blockIs(b, me, other); });
    if (gone == 0) return notFound("Not blocked.");
    return jsonReply(Json::object());
}

}  // namespace quorvane::devserver
