#include "devserver/areas/notifications/notifications_api.h"

#include "devserver/areas/postable/posts_api.h"
#include "devserver/areas/realtime/realtime_events.h"
#include "devserver/server/demo_seed.h"
#include "devserver/server/store.h"

#include <algorithm>

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;

bool hasText(const Json& body, const char* key) {
    return body.contains(key) && body[key].is_string() && !body[key].get<std::string>().empty();
}

// The notification types the client knows, by their wire names.
const std::vector<std::string>& notificationTypes() {
    static const std::vector<std::string> types = {
        "casePost", "caseComment", "caseLike", "articlePost", "articleComment", "articleLike", "textPost",
        "follow", "connectRequest", "connectAccept", "followBack", "addedToChatGroup", "directMessage",
        "groupChatMessage", "like", "space_join_request", "space_join_request_approved",
        "space_join_request_denied", "space_member_joined", "cbdeFeedback", "cbdeSubmission",
        "cbdeCalibrationInvite", "jobInterest", "weeklyDigest", "veskaDigest"};
    return types;
}

std::string textOf(const Json& record, const char* key) {
    auto it = record.find(key);
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The name a notification shows for its sender, from the member's record:
// the preferred first name, else the first name, with the last name.
std::string senderNameOf(const Json& record) {
    std::string first = textOf(record, "preferredFirstName");
    if (first.empty()) first = textOf(record, "firstName");
    const std::string last = textOf(record, "lastName");
    return first.empty() ? last : last.empty() ? first : first + " " + last;
}

}  // namespace

NotificationsApi::NotificationsApi(AreaContext& context)
    : whole_(context.store), store_(context.store.part<NotificationStore>()), members_(context.store.part<MemberStore>()),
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
    // What the demo member has not read yet besides: comments on her
    // cases, messages, a follow and a new member of her space, over the
    // last few days.
    const std::string dana = seededMemberId(members_, "dana-reyes");
    struct Unread {
        const char* key;
        const char* from;
        const char* type;
        std::string reference;
        std::int64_t ago;
    };
    const Unread unread[] = {
        {"comment-1", "marcus-chen", "caseComment", demoCaseId("crown-upper-molar"), 40 * 60},
        {"comment-2", "grace-liu", "caseComment", demoCaseId("crown-upper-molar"), 3 * 3600},
        {"comment-3", "priya-natarajan", "caseComment", demoCaseId("molar-root-canal"), 20 * 3600},
        {"comment-4", "helen-brooks", "caseComment", demoCaseId("molar-root-canal"), 2 * 86400},
        {"comment-5", "rafael-ortiz", "caseComment", demoCaseId("timeline-case"), 3 * 86400},
        {"message-1", "marcus-chen", "directMessage", "", 15 * 60},
        {"message-2", "omar-haddad", "directMessage", "", 5 * 3600},
        {"follow-1", "lena-fischer", "follow", "", 26 * 3600},
    };
    const std::int64_t now = clock_();
    for (const Unread& u : unread) {
        const std::string sender = seededMemberId(members_, u.from);
        store_.notifications.push_back({{"id", demoId("notification", std::string("dana-unread-") + u.key)},
                                        {"senderId", sender},
                                        {"receiverId", dana},
                                        {"type", u.type},
                                        {"referenceId", u.reference.empty() ? sender : u.reference},
                                        {"secReferenceId", nullptr},
                                        {"senderName", senderNameOf(*members_.record(sender))},
                                        {"createdAt", now - u.ago},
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
    std::vector<Json> gone;
    store_.notifications.eraseIf([&](const Json& n) {
        if (n.value("referenceId", "") != id) return false;
        gone.push_back(n);
        return true;
    });
    for (const Json& n : gone) publishNotificationDeleted(whole_, n);
    return jsonReply(Json{{"deleted", before - store_.notifications.size()}});
}

ApiReply NotificationsApi::create(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    const std::string sender = fields.requiredText("senderId", 200);
    const std::string receiver = fields.requiredText("receiverId", 200);
    const std::string type = fields.requiredText("type", 100);
    const std::string reference = fields.requiredText("referenceId", 200);
    const auto secondary = fields.text("secReferenceId", 200);
    fields.text("senderName", 200);  // sent by the client, but the record's name is the one shown
    if (!fields.ok()) return fields.refusal();
    const auto& types = notificationTypes();
    if (std::find(types.begin(), types.end(), type) == types.end()) {
        return invalidField("type", "\"type\" is not a known notification type.");
    }
    if (sender != request.memberId) return forbidden();
    if (!members_.contains(receiver)) return notFound("No such member.");
    if (type == "casePost" || type == "articlePost") {
        const bool follows = !follows_.select([&](const Json& f) {
                                  return f.value("followerId", "") == receiver && f.value("followingId", "") == sender &&
                                         f.value("followType", "") == "user";
                              }).empty();
        if (!follows) return forbidden("Only a follower hears of a new post.");
    }
    if (type == "addedToChatGroup" || type == "directMessage" || type == "groupChatMessage") {
        // Only a room's members hear of it, from another member.
        if (request.gate->mayRead("chat room", reference, sender) != AccessOutcome::allowed ||
            request.gate->mayRead("chat room", reference, receiver) != AccessOutcome::allowed)
            return forbidden("A room's notifications go to its members.");
    }
    if (type == "caseLike" || type == "articleLike") {
        const Json* post = posts_.find(reference);
        if (post == nullptr) return notFound("No such post.");
        if (post->value("ownerId", "") != receiver) return forbidden("A like is told to the post's owner.");
    }
    const auto senderRecord = members_.record(sender);
    const std::string id = demoId("notification", std::to_string(store_.notifications.size()) + ":" + sender + ">" +
                                                      receiver + ":" + type + ":" + reference);
    store_.notifications.push_back({{"id", id},
                                    {"senderId", sender},
                                    {"receiverId", receiver},
                                    {"type", type},
                                    {"referenceId", reference},
                                    {"secReferenceId", secondary ? Json(*secondary) : Json(nullptr)},
                                    {"senderName", senderRecord ? senderNameOf(*senderRecord) : std::string()},
                                    {"createdAt", clock_()},
                                    {"read", false}});
    publishNotificationCreated(whole_, store_.notifications.back());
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
    std::vector<Json> gone;
    store_.notifications.eraseIf([&](const Json& n) {
        for (const char* key : {"senderId", "receiverId", "type", "referenceId"}) {
            if (n[key] != (*body)[key]) return false;
        }
        gone.push_back(n);
        return true;
    });
    for (const Json& n : gone) publishNotificationDeleted(whole_, n);
    return jsonReply(Json{{"deleted", before - store_.notifications.size()}});
}

}  // namespace quorvane::devserver
