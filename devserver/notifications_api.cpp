#include "devserver/notifications_api.h"

#include "devserver/demo_seed.h"
#include "devserver/store.h"

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;

bool hasText(const Json& body, const char* key) {
    return body.contains(key) && body[key].is_string() && !body[key].get<std::string>().empty();
}

}  // namespace

NotificationsApi::NotificationsApi(AreaContext& context)
    : store_(context.store.part<NotificationStore>()), members_(context.store.part<MemberStore>()),
      posts_(context.store.part<PostStore>()), follows_(context.store.part<FollowStore>()),
      clock_(context.clock ? context.clock : Clock(systemNow)) {}

// The notifications of the seeded connect requests (follows_api.cpp).
void NotificationsApi::seed(const SeedOptions&) {
    const std::pair<const char*, const char*> requests[] = {{"sam-okafor", "dana-reyes"}, {"dana-reyes", "grace-liu"}};
    for (const auto& [from, to] : requests) {
        const std::string sender = seededMemberId(members_, from);
        const std::string receiver = seededMemberId(members_, to);
        store_.notifications.push_back({{"id", demoId("notification", std::string(from) + ">" + to)},
                                        {"senderId", sender},
                                        {"receiverId", receiver},
                                        {"type", "connectRequest"},
                                        {"referenceId", receiver},
                                        {"secReferenceId", nullptr},
                                        {"senderName", members_.record(sender)->value("firstName", "")},
                                        {"createdAt", 1735689600},
                                        {"read", false}});
    }
}

void NotificationsApi::addRoutes(Router& router) {
    router.add("POST", "/notifications", Access::member(), [this](ApiRequest& r) { return create(r); });
    router.add("DELETE", "/notifications", Access::member(), [this](ApiRequest& r) { return removeBetween(r); });
    router.add("DELETE", "/notifications/by_reference/:id", Access::roleIn("post", "id", {"owner"}).orAdmin(),
               [this](ApiRequest& r) { return removeAbout(r); });
}

ApiReply NotificationsApi::removeAbout(const ApiRequest& request) {
    const std::string id = request.param("id");
    const auto before = store_.notifications.size();
    std::erase_if(store_.notifications, [&](const Json& n) { return n.value("referenceId", "") == id; });
    return jsonReply(Json{{"deleted", before - store_.notifications.size()}});
}

ApiReply NotificationsApi::create(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    for (const char* key : {"senderId", "receiverId", "type", "referenceId"}) {
        if (!hasText(*body, key)) return invalidRequest(std::string(key) + " is required.");
    }
    if ((*body)["senderId"] != request.memberId) return forbidden();
    const std::string sender = (*body)["senderId"];
    const std::string receiver = (*body)["receiverId"];
    if (!members_.contains(receiver)) return notFound("No such member.");
    const std::string type = (*body)["type"];
    if (type == "casePost" || type == "articlePost") {
        const bool follows = !follows_.select([&](const Json& f) {
                                  return f.value("followerId", "") == receiver && f.value("followingId", "") == sender &&
                                         f.value("followType", "") == "user";
                              }).empty();
        if (!follows) return forbidden("Only a follower hears of a new post.");
    }
    if (type == "caseLike" || type == "articleLike") {
        const Json* post = posts_.find((*body)["referenceId"].get<std::string>());
        if (post == nullptr) return notFound("No such post.");
        if (post->value("ownerId", "") != receiver) return forbidden("A like is told to the post's owner.");
    }
    const std::string id = demoId("notification", std::to_string(store_.notifications.size()) + ":" + body->dump());
    store_.notifications.push_back({{"id", id},
                                    {"senderId", (*body)["senderId"]},
                                    {"receiverId", (*body)["receiverId"]},
                                    {"type", (*body)["type"]},
                                    {"referenceId", (*body)["referenceId"]},
                                    {"secReferenceId", body->value("secReferenceId", Json(nullptr))},
                                    {"senderName", body->value("senderName", "")},
                                    {"createdAt", clock_()},
                                    {"read", false}});
    // The answer is the new notification's id.
    return jsonReply(Json(id));
}

ApiReply NotificationsApi::removeBetween(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    for (const char* key : {"senderId", "receiverId", "type", "referenceId"}) {
        if (!hasText(*body, key)) return invalidRequest(std::string(key) + " is required.");
    }
    if ((*body)["senderId"] != request.memberId && (*body)["receiverId"] != request.memberId) return forbidden();
    const auto before = store_.notifications.size();
    std::erase_if(store_.notifications, [&](const Json& n) {
        for (const char* key : {"senderId", "receiverId", "type", "referenceId"}) {
            if (n[key] != (*body)[key]) return false;
        }
        return true;
    });
    return jsonReply(Json{{"deleted", before - store_.notifications.size()}});
}

}  // namespace quorvane::devserver
