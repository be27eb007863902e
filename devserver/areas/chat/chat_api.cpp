#include "devserver/areas/chat/chat_api.h"

#include "devserver/areas/follow/follow_store.h"
#include "devserver/areas/notifications/notifications_api.h"
#include "devserver/areas/photo/photo_store.h"
#include "devserver/areas/realtime/realtime_events.h"
#include "devserver/areas/user/member_store.h"
#include "devserver/server/access.h"
#include "devserver/server/crypto.h"
#include "devserver/server/demo_seed.h"
#include "devserver/server/grpc_services.h"
#include "devserver/server/store.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;

bool isChatFollow(const Json& f, const std::string& roomId) {
    return f.value("followType", "") == "chat" && f.value("followingId", "") == roomId;
}

// Ids the client makes: letters, digits, "-" and "_".
bool plausibleChatId(const std::string& id) {
    if (id.empty() || id.size() > 128) return false;
    return std::all_of(id.begin(), id.end(), [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '_'; });
}

std::string isoOfMicros(std::int64_t micros) {
    std::string text = utcTimestamp(micros / 1000000);
    // "...:SSZ" to "...:SS.mmmZ"
    const std::int64_t millis = (micros / 1000) % 1000;
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, ".%03lld", static_cast<long long>(millis));
    return text.substr(0, text.size() - 1) + fraction + "Z";
}

// Oldest first, ties by id.
bool chatMessageEarlier(const StoredChatMessage& a, const StoredChatMessage& b) {
    if (a.at != b.at) return a.at < b.at;
    return a.record.value("id", "") < b.record.value("id", "");
}

}  // namespace

std::vector<std::string> chatMembersOf(const FollowStore& follows, const std::string& roomId) {
    std::vector<std::string> out;
    for (const Json& f : follows.select([&](const Json& f) { return isChatFollow(f, roomId); })) {
        const std::string member = f.value("followerId", "");
        if (std::find(out.begin(), out.end(), member) == out.end()) out.push_back(member);
    }
    return out;
}

std::vector<std::string> chatMembershipIdsOf(const FollowStore& follows, const std::string& roomId) {
    std::vector<std::string> out;
    for (const Json& f : follows.select([&](const Json& f) { return isChatFollow(f, roomId); }))
        out.push_back(f.value("id", ""));
    return out;
}

bool isChatMember(const FollowStore& follows, const std::string& roomId, const std::string& memberId) {
    return !follows
                .select([&](const Json& f) { return isChatFollow(f, roomId) && f.value("followerId", "") == memberId; })
                .empty();
}

Json chatRoomWithMembers(const Json& room, const FollowStore& follows) {
    Json out = room;
    out.erase("createdAtMicros");
    out["memberUIDs"] = chatMembersOf(follows, room.value("id", ""));
    return out;
}

const StoredChatMessage* lastChatMessage(const ChatStore& chats, const std::string& roomId) {
    const StoredChatMessage* newest = nullptr;
    for (const auto& m : chats.messages) {
        if (m.record.value("chatId", "") != roomId) continue;
        if (newest == nullptr || chatMessageEarlier(*newest, m)) newest = &m;
    }
    return newest;
}

std::vector<const Json*> chatRoomsOf(const ChatStore& chats, const FollowStore& follows, const std::string& memberId) {
    std::vector<std::pair<std::int64_t, const Json*>> rooms;
    for (const auto& [id, room] : chats.rooms) {
        if (!isChatMember(follows, id, memberId)) continue;
        const StoredChatMessage* last = lastChatMessage(chats, id);
        rooms.push_back({last ? last->at : room.value("createdAtMicros", std::int64_t{0}), &room});
    }
    std::stable_sort(rooms.begin(), rooms.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<const Json*> out;
    for (const auto& [at, room] : rooms) out.push_back(room);
    return out;
}

ChatApi::ChatApi(AreaContext& context)
    : store_(context.store),
      chats_(context.store.part<ChatStore>()),
      follows_(context.store.part<FollowStore>()),
      members_(context.store.part<MemberStore>()),
      photos_(context.store.part<PhotoStore>()),
      notifications_(context.store.part<NotificationStore>()),
      clock_(context.clock ? context.clock : Clock(systemNow)),
      unreadBatch_(context.settings.value("chat-unread-batch", "on")),
      keepsCaptions_(context.settings.value("chat-caption", "on") == "on"),
      longRoomMessages_(std::atoi(context.settings.value("chat-long-room", "0").c_str())) {}

std::vector<AreaSetting> ChatApi::settings() {
    return {{"chat-unread-batch", "QUORVANE_DEVSERVER_CHAT_UNREAD_BATCH", "on",
             "on|404|405\n                        GET /chat/messages/batch/unread_counts served, or answered with that status",
             [](const std::string& value) -> std::string {
                 return value == "on" || value == "404" || value == "405" ? "" : "the unread batch is on, 404 or 405";
             }},
            {"chat-caption", "QUORVANE_DEVSERVER_CHAT_CAPTION", "on",
             "on|dropped\n                        POST /chat/messages keeps and echoes captions, or leaves them out",
             [](const std::string& value) -> std::string {
                 return value == "on" || value == "dropped" ? "" : "chat captions are on or dropped";
             }},
            {"chat-long-room", "QUORVANE_DEVSERVER_CHAT_LONG_ROOM", "0",
             "COUNT\n                        seeds a one-to-one room with Grace Liu of COUNT messages (0 to 20000)",
             [](const std::string& value) -> std::string {
                 const bool digits = !value.empty() && value.size() <= 5 &&
                                     value.find_first_not_of("0123456789") == std::string::npos;
                 return digits && std::atoi(value.c_str()) <= 20000 ? "" : "the long room holds 0 to 20000 messages";
             }}};
}

std::int64_t ChatApi::nowMicros() const {
    std::int64_t at = clock_() * 1000000;
    // Messages of one second keep the order they came in.
    for (const auto& m : chats_.messages) at = std::max(at, m.at + 1);
    return at;
}

void ChatApi::addRoleResolvers(AccessGate& gate) {
    // A room is its members' alone: anyone else is told it does not exist.
    gate.addReadRule("chat room", [this](std::string_view id, std::string_view member) {
        const std::string room(id);
        if (chats_.room(room) == nullptr) return ReadVerdict::missing();
        return isChatMember(follows_, room, std::string(member)) ? ReadVerdict::allow() : ReadVerdict::missing();
    });
    // Only the room's admin: who may make memberships of the room (its own).
    gate.addReadRule("chat admin", [this](std::string_view id, std::string_view member) {
        const Json* room = chats_.room(std::string(id));
        if (room == nullptr || !isChatMember(follows_, std::string(id), std::string(member))) return ReadVerdict::missing();
        return room->value("adminId", "") == member ? ReadVerdict::allow() : ReadVerdict::forbid();
    });
    // A chat message's photos are read as its room is.
    gate.addReadRule("chat message", [this](std::string_view id, std::string_view) {
        auto room = chats_.roomOfMessage(std::string(id));
        if (!room) return ReadVerdict::missing();
        return ReadVerdict::as("chat room", *room);
    });
}

void ChatApi::addRoutes(Router& router) {
    const Access reader = Access::readerOf("chat room", "id");
    router.add("GET", "/chat/chat_rooms/by_user/:uid", Access::memberInPath("uid"),
               [this](ApiRequest& r) { return roomsOfUser(r); });
    router.add("GET", "/chat/chat_rooms/:id", reader, [this](ApiRequest& r) { return oneRoom(r); });
    router.add("POST", "/chat/chat_rooms", Access::member(), [this](ApiRequest& r) { return createRoom(r); });
    router.add("PATCH", "/chat/chat_rooms/:id", reader, [this](ApiRequest& r) { return renameRoom(r); });
    router.add("DELETE", "/chat/chat_rooms/:id", reader, [this](ApiRequest& r) { return deleteRoom(r); });
    router.add("POST", "/chat/chat_rooms/:id/members", reader, [this](ApiRequest& r) { return addMember(r); });
    router.add("DELETE", "/chat/chat_rooms/:id/members", reader, [this](ApiRequest& r) { return removeMember(r); });
    router.add("GET", "/chat/messages", Access::member(), [this](ApiRequest& r) { return messagesOfMember(r); });
    router.add("GET", "/chat/messages/by_room/:id", reader, [this](ApiRequest& r) { return messagesOfRoom(r); });
    router.add("DELETE", "/chat/messages/by_room/:id", reader, [this](ApiRequest& r) { return deleteMessagesOfRoom(r); });
    router.add("GET", "/chat/messages/last_message/:id", reader, [this](ApiRequest& r) { return lastMessage(r); });
    router.addReading("POST", "/chat/messages/batch/last_messages", Access::member(),
                      [this](ApiRequest& r) { return lastMessages(r); });
    router.add("POST", "/chat/messages", Access::member(), [this](ApiRequest& r) { return createMessage(r); });
    router.add("DELETE", "/chat/messages/:id", Access::member(), [this](ApiRequest& r) { return deleteMessage(r); });
    router.add("GET", "/chat/messages/unread_count/:uid", Access::memberInPath("uid"),
               [this](ApiRequest& r) { return unreadTotal(r); });
    router.add("GET", "/chat/messages/unread_count/:uid/:id", Access::memberInPath("uid"),
               [this](ApiRequest& r) { return unreadOfRoom(r); });
    router.add("GET", "/chat/messages/batch/unread_counts", Access::member(),
               [this](ApiRequest& r) { return unreadBatch(r); });
    router.add("PUT", "/chat/messages/mark_read/:uid/:id", Access::memberInPath("uid"),
               [this](ApiRequest& r) { return markRead(r); });
}

void ChatApi::addGrpc(GrpcServices& services) {
    services.addService(chat_methods::kChatService, {
                                                        {"ListChatRooms", Access::member()},
                                                        {"GetChatRoom", Access::member()},
                                                    });
}

ApiReply ChatApi::roomsOfUser(const ApiRequest& request) const {
    Json list = Json::array();
    for (const Json* room : chatRoomsOf(chats_, follows_, request.param("uid")))
        list.push_back(chatRoomWithMembers(*room, follows_));
    return jsonReplyWithEtag(request, std::move(list));
}

ApiReply ChatApi::oneRoom(const ApiRequest& request) const {
    const std::string id = request.param("id");
    Json room = chatRoomWithMembers(*chats_.room(id), follows_);
    const auto include = request.queryValue("include");
    if (!include || include->find("members") == std::string::npos) return jsonReply(std::move(room));
    // The composite: the room, its members and its newest page.
    Json members = Json::array();
    for (const std::string& member : chatMembersOf(follows_, id))
        members.push_back({{"userId", member}, {"isAdmin", room.value("adminId", "") == member}});
    std::vector<const StoredChatMessage*> page;
    for (const auto& m : chats_.messages) {
        if (m.record.value("chatId", "") == id) page.push_back(&m);
    }
    std::sort(page.begin(), page.end(), [](auto* a, auto* b) { return chatMessageEarlier(*a, *b); });
    const std::size_t total = page.size();
    if (page.size() > 50) page.erase(page.begin(), page.end() - 50);
    Json messages = Json::array();
    std::int64_t photos = 0;
    for (const auto* m : page) messages.push_back(m->record);
    for (const auto& [photoId, photo] : photos_.photos) {
        if (chats_.roomOfMessage(photo.parentId) == std::optional<std::string>(id)) ++photos;
    }
    return jsonReply(Json{{"chatRoom", room},
                          {"members", members},
                          {"messages", messages},
                          {"metadata", {{"totalMessages", total}, {"totalPhotos", photos}, {"processingTimeMs", 0}}}});
}

ApiReply ChatApi::createRoom(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    const std::string id = fields.requiredText("id", FieldKind::id, 128);
    const auto name = fields.text("roomName", FieldKind::name);
    const std::string type = fields.requiredText("roomType", 20);
    const auto adminId = fields.text("adminId", 128);
    if (!fields.ok()) return fields.refusal();
    if (!plausibleChatId(id)) return invalidField("id", "\"id\" is not an id.");
    if (type != "oneToOne" && type != "group") return invalidField("roomType", "\"roomType\" is oneToOne or group.");
    // The caller creates and administers the room, whatever the body says.
    if (adminId && *adminId != request.memberId) return forbidden("A room's admin is the member who creates it.");
    if (chats_.room(id) != nullptr) return errorReply(409, "conflict", "That room id is taken.");
    const std::int64_t at = nowMicros();
    chats_.rooms.set(id, Json{{"id", id},
                              {"roomName", name ? Json(*name) : Json(nullptr)},
                              {"roomType", type},
                              {"adminId", request.memberId},
                              {"createdAt", isoOfMicros(at)},
                              {"createdAtMicros", at}});
    follows_.add({{"id", demoId("chat-member", id + ">" + request.memberId)},
                  {"followerId", request.memberId},
                  {"followingId", id},
                  {"followType", "chat"}});
    publishChatRoomJoined(store_, id, request.memberId);
    return jsonReply(Json{{"success", true}, {"id", id}});
}

ApiReply ChatApi::renameRoom(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    const auto name = fields.text("roomName", FieldKind::name);
    if (!fields.ok()) return fields.refusal();
    // Only the name changes; members and the type have calls of their own.
    const std::string id = request.param("id");
    Json& room = chats_.rooms.edit(id);
    room["roomName"] = name ? Json(*name) : Json(nullptr);
    publishChatRoomUpdated(store_, id);
    return jsonReply(chatRoomWithMembers(room, follows_));
}

void ChatApi::removePhotosOf(const std::string& messageId) {
    photos_.photos.eraseIf([&](const std::string&, const StoredPhoto& p) { return p.parentId == messageId; });
}

std::size_t ChatApi::removeMessagesOf(const std::string& roomId) {
    std::vector<std::string> ids;
    for (const auto& m : chats_.messages) {
        if (m.record.value("chatId", "") == roomId) ids.push_back(m.record.value("id", ""));
    }
    for (const auto& messageId : ids) removePhotosOf(messageId);
    chats_.messages.eraseIf([&](const StoredChatMessage& m) { return m.record.value("chatId", "") == roomId; });
    return ids.size();
}

// Everything of the room goes in the one request: its messages and their
// photos, the memberships and the notifications about it.
ApiReply ChatApi::deleteRoom(const ApiRequest& request) {
    const std::string id = request.param("id");
    if (chats_.room(id)->value("adminId", "") != request.memberId) return forbidden("Only the room's admin deletes it.");
    const std::vector<std::string> members = chatMembersOf(follows_, id);
    const std::size_t deletedMessages = removeMessagesOf(id);
    follows_.removeIf([&](const Json& f) { return isChatFollow(f, id); });
    notifications_.notifications.eraseIf([&](const Json& n) { return n.value("referenceId", "") == id; });
    chats_.readThrough.eraseIf([&](const std::string& key, const std::int64_t&) {
        return key.size() > id.size() && key.compare(key.size() - id.size(), id.size(), id) == 0;
    });
    chats_.rooms.erase(id);
    publishChatRoomLeft(store_, id, members);
    return jsonReply(Json{{"success", true}, {"deletedMessages", deletedMessages}});
}

ApiReply ChatApi::addMember(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    const std::string userId = fields.requiredText("userId", 128);
    if (!fields.ok()) return fields.refusal();
    const std::string id = request.param("id");
    if (!members_.contains(userId)) return notFound("No such member.");
    // A member who takes messages from nobody is not brought into a chat by another.
    if (userId != request.memberId && !isChatMember(follows_, id, userId)) {
        if (auto record = members_.record(userId); record && record->value("whoCanMessage", "") == "nobody")
            return errorReply(403, "messages_closed", "This member does not take messages.");
    }
    if (!isChatMember(follows_, id, userId)) {
        follows_.add({{"id", demoId("chat-member", id + ">" + userId)},
                      {"followerId", userId},
                      {"followingId", id},
                      {"followType", "chat"}});
        publishChatRoomJoined(store_, id, userId);
        publishChatRoomUpdated(store_, id);
    }
    return jsonReply(Json{{"success", true}}, 201);
}

ApiReply ChatApi::removeMember(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    const std::string userId = fields.requiredText("userId", 128);
    if (!fields.ok()) return fields.refusal();
    const std::string id = request.param("id");
    const Json* room = chats_.room(id);
    if (userId != request.memberId && room->value("adminId", "") != request.memberId) {
        return errorReply(403, "forbidden", "Only the room's admin removes other members.");
    }
    const auto removed = follows_.removeIf([&](const Json& f) {
        return isChatFollow(f, id) && f.value("followerId", "") == userId;
    });
    if (!removed.empty()) {
        // Gone from the room's streams at once.
        publishChatRoomLeft(store_, id, {userId});
        publishChatRoomUpdated(store_, id);
    }
    return jsonReply(Json{{"success", true}, {"removed", removed.size()}});
}

ApiReply ChatApi::messagesOfRoom(const ApiRequest& request) const {
    const std::string id = request.param("id");
    std::int64_t limit = 50, offset = 0;
    try {
        if (auto v = request.queryValue("limit")) limit = std::stoll(*v);
        if (auto v = request.queryValue("offset")) offset = std::stoll(*v);
    } catch (const std::exception&) {
        return invalidRequest("limit and offset are whole numbers.");
    }
    if (limit < 1 || limit > 200 || offset < 0) return invalidRequest("limit is 1 to 200, offset 0 or more.");
    std::vector<const StoredChatMessage*> all;
    for (const auto& m : chats_.messages) {
        if (m.record.value("chatId", "") == id) all.push_back(&m);
    }
    std::sort(all.begin(), all.end(), [](auto* a, auto* b) { return chatMessageEarlier(*a, *b); });
    if (auto before = request.queryValue("before")) {
        auto it = std::find_if(all.begin(), all.end(), [&](auto* m) { return m->record.value("id", "") == *before; });
        // An unknown anchor has nothing before it.
        if (it == all.end()) return jsonReply(Json::array());
        all.erase(it, all.end());
    }
    // The newest `limit` after skipping `offset` from the newest end, oldest first.
    const std::size_t end = all.size() > static_cast<std::size_t>(offset) ? all.size() - static_cast<std::size_t>(offset) : 0;
    const std::size_t begin = end > static_cast<std::size_t>(limit) ? end - static_cast<std::size_t>(limit) : 0;
    Json list = Json::array();
    for (std::size_t i = begin; i < end; ++i) list.push_back(all[i]->record);
    return jsonReply(std::move(list));
}

ApiReply ChatApi::lastMessage(const ApiRequest& request) const {
    const StoredChatMessage* last = lastChatMessage(chats_, request.param("id"));
    return jsonReply(last ? last->record : Json(nullptr));
}

ApiReply ChatApi::lastMessages(const ApiRequest& request) const {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    const auto ids = fields.texts("chatIds", 500);
    if (!fields.ok()) return fields.refusal();
    if (!ids) return invalidField("chatIds", "\"chatIds\" must be a list of at most 500 ids");
    Json data = Json::object();
    for (const std::string& id : *ids) {
        // Rooms the caller is not in are left out.
        if (!request.mayRead("chat room", id)) continue;
        const StoredChatMessage* last = lastChatMessage(chats_, id);
        data[id] = last ? last->record : Json(nullptr);
    }
    return jsonReplyWithEtag(request, Json{{"data", std::move(data)}});
}

ApiReply ChatApi::createMessage(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    const std::string id = fields.requiredText("id", FieldKind::id, 128);
    const std::string chatId = fields.requiredText("chatId", 128);
    const std::string creatorId = fields.requiredText("creatorId", 128);
    const auto text = fields.text("message", 20000);
    const auto type = fields.text("messageType", 40);
    const auto caption = fields.text("caption", 2000);
    // Delivery state and receipts are the server's, whatever the client says.
    if (!fields.ok()) return fields.refusal();
    if (!plausibleChatId(id)) return invalidField("id", "\"id\" is not an id.");
    if (creatorId != request.memberId) return forbidden("A member sends messages as themselves.");
    if (const auto outcome = request.readOutcome("chat room", chatId); outcome != AccessOutcome::allowed)
        return accessDenied(outcome);
    if (chats_.roomOfMessage(id)) return errorReply(409, "conflict", "That message id is taken.");
    const std::int64_t at = nowMicros();
    Json record{{"id", id},
                {"chatId", chatId},
                {"creatorId", creatorId},
                {"message", text.value_or("")},
                {"messageType", type.value_or("text")},
                {"createdAt", isoOfMicros(at)},
                {"status", "sent"}};
    const bool storesCaption = caption && !caption->empty() && keepsCaptions_;
    if (storesCaption) record["caption"] = *caption;
    chats_.messages.push_back({record, at});
    // The sender has read what it sent.
    chats_.readThrough.set(request.memberId + "/" + chatId, at);
    publishChatMessage(store_, record, at, false, request.memberId);
    Json answer{{"success", true}, {"id", id}};
    if (storesCaption) answer["caption"] = *caption;
    return jsonReply(std::move(answer));
}

ApiReply ChatApi::deleteMessage(const ApiRequest& request) {
    const std::string id = request.param("id");
    std::optional<std::size_t> place;
    for (std::size_t i = 0; i < chats_.messages.size(); ++i) {
        if (chats_.messages[i].record.value("id", "") == id) place = i;
    }
    if (!place) return notFound("No such message.");
    const std::string roomId = chats_.messages[*place].record.value("chatId", "");
    if (const auto outcome = request.readOutcome("chat room", roomId); outcome != AccessOutcome::allowed)
        return accessDenied(outcome);
    if (chats_.messages[*place].record.value("creatorId", "") != request.memberId)
        return forbidden("Only its sender deletes a message.");
    // The message stays as a deleted one, without its text or photo.
    StoredChatMessage& m = chats_.messages.edit(*place);
    m.record["message"] = "";
    m.record["messageType"] = "deleted";
    m.record.erase("caption");
    removePhotosOf(id);
    publishChatMessage(store_, m.record, clock_() * 1000000, true, request.memberId);
    return jsonReply(Json{{"success", true}});
}

ApiReply ChatApi::deleteMessagesOfRoom(const ApiRequest& request) {
    const std::string id = request.param("id");
    if (chats_.room(id)->value("adminId", "") != request.memberId) return forbidden("Only the room's admin clears it.");
    const std::size_t deleted = removeMessagesOf(id);
    publishChatRoomUpdated(store_, id);
    return jsonReply(Json{{"success", true}, {"deleted", deleted}});
}

std::int64_t chatUnreadIn(const ChatStore& chats, const std::string& roomId, const std::string& memberId) {
    auto it = chats.readThrough.find(memberId + "/" + roomId);
    const std::int64_t through = it == chats.readThrough.end() ? -1 : it->second;
    std::int64_t count = 0;
    for (const auto& m : chats.messages) {
        if (m.record.value("chatId", "") == roomId && m.record.value("creatorId", "") != memberId && m.at > through &&
            m.record.value("messageType", "") != "deleted")
            ++count;
    }
    return count;
}

std::int64_t ChatApi::unreadIn(const std::string& roomId, const std::string& memberId) const {
    return chatUnreadIn(chats_, roomId, memberId);
}

ApiReply ChatApi::unreadTotal(const ApiRequest& request) const {
    std::int64_t total = 0;
    for (const Json* room : chatRoomsOf(chats_, follows_, request.memberId)) total += unreadIn(room->value("id", ""), request.memberId);
    return jsonReplyWithEtag(request, Json{{"totalUnread", total}});
}

ApiReply ChatApi::unreadOfRoom(const ApiRequest& request) const {
    const std::string id = request.param("id");
    if (const auto outcome = request.readOutcome("chat room", id); outcome != AccessOutcome::allowed)
        return accessDenied(outcome);
    return jsonReplyWithEtag(request, Json{{"chatId", id}, {"unreadCount", unreadIn(id, request.memberId)}});
}

ApiReply ChatApi::unreadBatch(const ApiRequest& request) const {
    if (unreadBatch_ == "404") return notFound();
    if (unreadBatch_ == "405") return errorReply(405, "method_not_allowed", "Not served here.");
    Json byChat = Json::object();
    std::int64_t total = 0;
    for (const Json* room : chatRoomsOf(chats_, follows_, request.memberId)) {
        const std::int64_t n = unreadIn(room->value("id", ""), request.memberId);
        total += n;
        if (n > 0) byChat[room->value("id", "")] = n;
    }
    return jsonReplyWithEtag(request, Json{{"total", total}, {"byChat", byChat}});
}

ApiReply ChatApi::markRead(const ApiRequest& request) {
    const std::string id = request.param("id");
    if (const auto outcome = request.readOutcome("chat room", id); outcome != AccessOutcome::allowed)
        return accessDenied(outcome);
    const StoredChatMessage* last = lastChatMessage(chats_, id);
    chats_.readThrough.set(request.memberId + "/" + id, last ? last->at : 0);
    publishChatRead(store_, id, request.memberId);
    return jsonReply(Json{{"success", true}});
}

// The caller's messages over all its rooms, newest first.
ApiReply ChatApi::messagesOfMember(const ApiRequest& request) const {
    std::set<std::string> rooms;
    for (const Json* room : chatRoomsOf(chats_, follows_, request.memberId)) rooms.insert(room->value("id", ""));
    std::vector<const StoredChatMessage*> mine;
    for (const auto& m : chats_.messages) {
        if (rooms.count(m.record.value("chatId", ""))) mine.push_back(&m);
    }
    std::sort(mine.begin(), mine.end(), [](auto* a, auto* b) { return chatMessageEarlier(*b, *a); });
    Json data = Json::array();
    for (std::size_t i = 0; i < mine.size() && i < 100; ++i) data.push_back(mine[i]->record);
    return jsonReply(Json{{"total", mine.size()}, {"data", std::move(data)}});
}

ChatFaultsArea::ChatFaultsArea(AreaContext& context)
    : store_(context.store),
      chats_(context.store.part<ChatStore>()),
      follows_(context.store.part<FollowStore>()),
      clock_(context.clock ? context.clock : Clock(systemNow)) {}

ApiReply ChatFaultsArea::postAsMember(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    const std::string chatId = fields.requiredText("chatId", 128);
    const std::string senderId = fields.requiredText("senderId", 128);
    const std::string text = fields.requiredText("message", 20000);
    if (!fields.ok()) return fields.refusal();
    if (!chats_.room(chatId)) return notFound("No such room.");
    if (!isChatMember(follows_, chatId, senderId)) return forbidden("Only a member of the room writes in it.");
    std::int64_t at = clock_() * 1000000;
    for (const auto& m : chats_.messages) at = std::max(at, m.at + 1);
    const std::string id = demoId("chat-message", chatId + "#posted-" + std::to_string(chats_.messages.size()));
    Json record{{"id", id},
                {"chatId", chatId},
                {"creatorId", senderId},
                {"message", text},
                {"messageType", "text"},
                {"createdAt", isoOfMicros(at)},
                {"status", "sent"}};
    chats_.messages.push_back({record, at});
    chats_.readThrough.set(senderId + "/" + chatId, at);
    publishChatMessage(store_, record, at, false, senderId);
    return jsonReply(Json{{"success", true}, {"id", id}});
}

void ChatFaultsArea::addRoutes(Router& router) {
    router.add("POST", "/test/chat", Access::open(), [this](ApiRequest& request) {
        ApiReply error;
        auto body = readJsonObject(request, error);
        if (!body) return error;
        BodyFields fields(*body);
        const auto fault = fields.text("listFault", 40);
        if (!fields.ok()) return fields.refusal();
        const std::string value = fault.value_or("");
        if (value != "" && value != "repeatedToken" && value != "foreignMembers" && value != "badStatus")
            return invalidField("listFault", "\"listFault\" is repeatedToken, foreignMembers, badStatus or empty.");
        chats_.listFault.set(value);
        return jsonReply(Json{{"listFault", value}});
    });
    router.add("POST", "/test/chat/messages", Access::open(), [this](ApiRequest& request) { return postAsMember(request); });
}

}  // namespace quorvane::devserver
