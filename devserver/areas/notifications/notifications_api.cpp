#include "devserver/areas/notifications/notifications_api.h"

#include "devserver/areas/chat/chat_api.h"
#include "devserver/areas/postable/posts_api.h"
#include "devserver/areas/realtime/realtime_events.h"
#include "devserver/areas/spaces/spaces_api.h"
#include "devserver/server/grpc_services.h"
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
        "space_join_request_denied", "space_member_joined", "org_seats_full", "cbdeFeedback", "cbdeSubmission",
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

// What the client reads of a stored notification.
Json notificationOnWire(const Json& n) {
    Json out{{"id", n.value("id", "")},
             {"senderId", n.value("senderId", "")},
             {"receiverId", n.value("receiverId", "")},
             {"type", n.value("type", "")},
             {"referenceId", n.value("referenceId", "")},
             {"secReferenceId", n.contains("secReferenceId") ? n["secReferenceId"] : Json(nullptr)},
             {"isRead", n.value("read", false)},
             {"createdAt", utcTimestamp(n.value("createdAt", std::int64_t{0}))},
             {"subject", n.contains("subject") ? n["subject"] : Json(nullptr)},
             {"senderName", n.value("senderName", "")}};
    return out;
}

std::optional<std::size_t> wholeQuery(const ApiRequest& request, const char* name) {
    const auto text = request.queryValue(name);
    if (!text) return std::nullopt;
    if (text->empty() || text->size() > 9 || text->find_first_not_of("0123456789") != std::string::npos)
        return static_cast<std::size_t>(-1);
    return static_cast<std::size_t>(std::stoul(*text));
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
    seedHistory(dana, now);
}

// Enough older notifications of every kind for the demo member's list to
// run to a second page: every other one unread, a day apart and more.
void NotificationsApi::seedHistory(const std::string& dana, std::int64_t now) {
    struct Kind {
        const char* type;
        const char* from;
        std::string reference;
        std::optional<std::string> second;
    };
    const std::string crown = demoCaseId("crown-upper-molar");
    const std::string rootCanal = demoCaseId("molar-root-canal");
    const std::string perio = demoSpaceId("perio-study-club");
    const std::string room = demoChatRoomId("implant-planning");
    const Kind kinds[] = {
        {"casePost", "marcus-chen", crown, std::nullopt},
        {"caseComment", "grace-liu", rootCanal, demoId("comment", "seeded-notification")},
        {"caseLike", "priya-natarajan", crown, std::nullopt},
        {"articlePost", "helen-brooks", crown, std::nullopt},
        {"articleComment", "rafael-ortiz", crown, demoId("comment", "seeded-article-notification")},
        {"articleLike", "omar-haddad", crown, std::nullopt},
        {"textPost", "lena-fischer", demoId("post", "seeded-text-notification"), perio},
        {"follow", "jonah-park", "", std::nullopt},
        {"connectAccept", "alex-morgan", "", std::nullopt},
        {"followBack", "grace-liu", "", std::nullopt},
        {"addedToChatGroup", "grace-liu", room, std::nullopt},
        {"directMessage", "marcus-chen", demoChatRoomId("dana-marcus"), std::string("See you at the study club")},
        {"groupChatMessage", "sam-okafor", demoChatRoomId("study-trio"), std::string("Who brings the models?")},
        {"like", "priya-natarajan", crown, demoId("comment", "seeded-liked-comment")},
        {"space_join_request", "jonah-park", "", perio},
        {"space_join_request_approved", "helen-brooks", "", perio},
        {"space_join_request_denied", "rafael-ortiz", "", perio},
        {"space_member_joined", "alex-morgan", perio, std::nullopt},
        {"org_seats_full", "omar-haddad", "", std::nullopt},
        {"cbdeFeedback", "helen-brooks", rootCanal, std::string("needs_work")},
        {"cbdeSubmission", "marcus-chen", rootCanal, std::nullopt},
        {"cbdeCalibrationInvite", "grace-liu", demoId("calibration-round", "seeded-notification"), std::nullopt},
        {"jobInterest", "sam-okafor", "", std::nullopt},
        {"weeklyDigest", "ops-team", demoId("digest", "seeded-week"), std::nullopt},
        {"veskaDigest", "ops-team", "renewal_due:license", std::nullopt},
    };
    constexpr int kHistory = 51;
    constexpr std::size_t kinds_count = sizeof kinds / sizeof kinds[0];
    for (int i = 0; i < kHistory; ++i) {
        const Kind& k = kinds[static_cast<std::size_t>(i) % kinds_count];
        const std::string sender = seededMemberId(members_, k.from);
        Json n{{"id", demoId("notification", "dana-history-" + std::to_string(i))},
               {"senderId", sender},
               {"receiverId", dana},
               {"type", k.type},
               {"referenceId", k.reference.empty() ? sender : k.reference},
               {"secReferenceId", k.second ? Json(*k.second) : Json(nullptr)},
               {"senderName", senderNameOf(*members_.record(sender))},
               {"createdAt", now - 4 * 86400 - static_cast<std::int64_t>(i) * 86400},
               {"read", i % 2 == 1 || i >= 42}};
        if (std::string(k.type) == "veskaDigest") n["subject"] = "Your license renewal is coming up";
        store_.notifications.push_back(std::move(n));
    }
}

void NotificationsApi::addGrpc(GrpcServices& services) {
    using namespace notification_methods;
    services.addService(kSpaceService, {{"ListNotifications", Access::member()},
                                        {"GetNotificationUnreadCount", Access::member()},
                                        {"MarkNotificationRead", Access::member(), true},
                                        {"MarkNotificationsRead", Access::member(), true},
                                        {"DeleteNotification", Access::member(), true},
                                        {"DeleteNotificationsByReference", Access::member(), true},
                                        {"DeleteNotificationsBetween", Access::member(), true}});
}

void NotificationsApi::addRoutes(Router& router) {
    router.add("POST", "/notifications", Access::member(), [this](ApiRequest& r) { return create(r); });
    router.add("DELETE", "/notifications", Access::member(), [this](ApiRequest& r) { return removeBetween(r); });
    router.add("DELETE", "/notifications/by_reference/:id", Access::roleIn("post", "id", {"owner"}).orAdmin(),
               [this](ApiRequest& r) { return removeAbout(r); });
    router.addReading("GET", "/notifications/by_user/:uid", Access::memberInPath("uid"),
                      [this](ApiRequest& r) { return listOf(r); });
    router.addReading("GET", "/notifications/actions/unread_count", Access::member(),
                      [this](ApiRequest& r) { return unreadCount(r); });
    router.add("PATCH", "/notifications/:id", Access::member(), [this](ApiRequest& r) { return markOne(r); });
    router.add("PUT", "/notifications/actions/read", Access::member(), [this](ApiRequest& r) { return markAll(r); });
    router.add("DELETE", "/notifications/:id", Access::member(), [this](ApiRequest& r) { return removeOne(r); });
    router.add("DELETE", "/notifications/by_user/:uid", Access::memberInPath("uid"),
               [this](ApiRequest& r) { return removeAllOf(r); });
    router.add("POST", "/api/digest/clicked", Access::member(), [this](ApiRequest& r) { return digestClicked(r); });
}

std::vector<const Json*> notificationsReceivedBy(const NotificationStore& store, const std::string& member) {
    std::vector<const Json*> mine;
    for (const Json& n : store.notifications) {
        if (n.value("receiverId", "") == member) mine.push_back(&n);
    }
    std::stable_sort(mine.begin(), mine.end(), [](const Json* a, const Json* b) {
        const auto at = a->value("createdAt", std::int64_t{0});
        const auto bt = b->value("createdAt", std::int64_t{0});
        return at != bt ? at > bt : a->value("id", "") < b->value("id", "");
    });
    return mine;
}

std::vector<std::string> markAllRead(NotificationStore& store, const std::string& member) {
    std::vector<std::string> marked;
    for (std::size_t i = 0; i < store.notifications.size(); ++i) {
        const Json& n = store.notifications[i];
        if (n.value("receiverId", "") != member || n.value("read", false)) continue;
        store.notifications.edit(i)["read"] = true;
        marked.push_back(n.value("id", ""));
    }
    return marked;
}

std::size_t eraseNotificationsIf(Store& store, const std::function<bool(const Json&)>& which) {
    auto& notifications = store.part<NotificationStore>().notifications;
    std::vector<Json> gone;
    notifications.eraseIf([&](const Json& n) {
        if (!which(n)) return false;
        gone.push_back(n);
        return true;
    });
    for (const Json& n : gone) publishNotificationDeleted(store, n);
    return gone.size();
}

std::optional<std::size_t> notificationPlace(const NotificationStore& store, const std::string& id) {
    for (std::size_t i = 0; i < store.notifications.size(); ++i) {
        if (store.notifications[i].value("id", "") == id) return i;
    }
    return std::nullopt;
}

ApiReply NotificationsApi::listOf(const ApiRequest& request) const {
    const auto limit = wholeQuery(request, "limit");
    const auto offset = wholeQuery(request, "offset");
    if (limit && (*limit == static_cast<std::size_t>(-1) || *limit == 0))
        return invalidRequest("limit must be a positive whole number.");
    if (offset && *offset == static_cast<std::size_t>(-1)) return invalidRequest("offset must be a whole number.");
    const std::size_t size = std::min<std::size_t>(limit.value_or(50), 100);
    const std::size_t from = offset.value_or(0);
    Json page = Json::array();
    const auto mine = notificationsReceivedBy(store_, request.memberId);
    for (std::size_t i = from; i < mine.size() && page.size() < size; ++i) page.push_back(notificationOnWire(*mine[i]));
    return jsonReplyWithEtag(request, std::move(page));
}

ApiReply NotificationsApi::unreadCount(const ApiRequest& request) const {
    const auto uid = request.queryValue("userId");
    if (!uid || uid->empty()) return invalidRequest("userId is required.");
    if (*uid != request.memberId) return forbidden();
    std::int64_t count = 0;
    for (const Json* n : notificationsReceivedBy(store_, request.memberId)) count += n->value("read", false) ? 0 : 1;
    return jsonReply(Json{{"count", count}});
}

ApiReply NotificationsApi::markOne(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    const auto read = fields.flag("isRead");
    if (!fields.ok()) return fields.refusal();
    if (!read) return invalidField("isRead", "\"isRead\" is required.");
    // Someone else's notification is as good as not there.
    const auto at = notificationPlace(store_, request.param("id"));
    if (!at || store_.notifications[*at].value("receiverId", "") != request.memberId) return notFound();
    if (store_.notifications[*at].value("read", false) != *read) {
        store_.notifications.edit(*at)["read"] = *read;
        // The stream has no frame for one marked unread again: the state as
        // it now is tells the member's other windows to reload.
        if (*read)
            publishNotificationsRead(whole_, request.memberId, {request.param("id")}, false);
        else
            publishNotificationsSnapshot(whole_, request.memberId);
    }
    return jsonReply(Json{{"success", true}});
}

ApiReply NotificationsApi::markAll(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    const std::string uid = fields.requiredText("userId", FieldKind::id);
    const auto all = fields.flag("all");
    if (!fields.ok()) return fields.refusal();
    if (uid != request.memberId) return forbidden();
    if (all != std::optional<bool>(true)) return invalidField("all", "\"all\" must be true.");
    const auto marked = markAllRead(store_, uid);
    if (!marked.empty()) publishNotificationsRead(whole_, uid, marked, true);
    return jsonReply(Json{{"success", true}, {"count", marked.size()}});
}

ApiReply NotificationsApi::removeOne(const ApiRequest& request) {
    const auto at = notificationPlace(store_, request.param("id"));
    if (!at || store_.notifications[*at].value("receiverId", "") != request.memberId) return notFound();
    const std::string id = request.param("id");
    const auto gone = eraseNotificationsIf(whole_, [&](const Json& n) { return n.value("id", "") == id; });
    return jsonReply(Json{{"deleted", gone}});
}

ApiReply NotificationsApi::removeAllOf(const ApiRequest& request) {
    const std::string uid = request.param("uid");
    const auto gone = eraseNotificationsIf(whole_, [&](const Json& n) { return n.value("receiverId", "") == uid; });
    return jsonReply(Json{{"deleted", gone}});
}

ApiReply NotificationsApi::digestClicked(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    const std::string digest = fields.requiredText("digestId", FieldKind::id);
    const std::string section = fields.requiredText("section", 40);
    if (!fields.ok()) return fields.refusal();
    store_.digestClicks.push_back({{"memberId", request.memberId}, {"digestId", digest}, {"section", section},
                                   {"at", clock_()}});
    return jsonReply(Json{{"recorded", true}});
}

ApiReply NotificationsApi::removeAbout(const ApiRequest& request) {
    const std::string id = request.param("id");
    const auto gone = eraseNotificationsIf(whole_, [&](const Json& n) { return n.value("referenceId", "") == id; });
    return jsonReply(Json{{"deleted", gone}});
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
    const std::string id = demoId("notification", std::to_string(store_.created.edit()++) + ":" + sender + ">" + receiver +
                                                      ":" + type + ":" + reference);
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
    const auto gone = eraseNotificationsIf(whole_, [&](const Json& n) {
        for (const char* key : {"senderId", "receiverId", "type", "referenceId"}) {
            if (n[key] != (*body)[key]) return false;
        }
        return true;
    });
    return jsonReply(Json{{"deleted", gone}});
}

}  // namespace quorvane::devserver
