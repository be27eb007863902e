#include "devserver/areas/realtime/realtime_events.h"

#include "devserver/areas/chat/chat_api.h"
#include "devserver/areas/follow/follow_store.h"
#include "devserver/areas/notifications/notifications_api.h"
#include "devserver/areas/postable/post_store.h"
#include "devserver/areas/spaces/space_store.h"

#include <algorithm>
#include <set>

namespace quorvane::devserver {

namespace {

using Json = nlohmann::ordered_json;

void setMicros(google::protobuf::Timestamp* ts, std::int64_t micros) {
    ts->set_seconds(micros / 1000000);
    ts->set_nanos(static_cast<std::int32_t>((micros % 1000000) * 1000));
}

void setSeconds(google::protobuf::Timestamp* ts, const Json& seconds) {
    if (seconds.is_number()) ts->set_seconds(seconds.get<std::int64_t>());
}

std::int64_t unreadTotalOf(const ChatStore& chats, const FollowStore& follows, const std::string& member) {
    std::int64_t total = 0;
    for (const Json* room : chatRoomsOf(chats, follows, member)) total += chatUnreadIn(chats, room->value("id", ""), member);
    return total;
}

// The member's count in the room, as a room entry of the unread counts.
void addUnreadRoom(vorn::v1::ChatUnreadCounts& counts, const ChatStore& chats, const std::string& roomId,
                   const std::string& member) {
    auto* entry = counts.add_rooms();
    entry->set_user_id(member);
    entry->set_chat_id(roomId);
    entry->set_unread_count(static_cast<std::int32_t>(chatUnreadIn(chats, roomId, member)));
    if (const StoredChatMessage* last = lastChatMessage(chats, roomId)) {
        auto it = chats.readThrough.find(member + "/" + roomId);
        if (it != chats.readThrough.end() && it->second >= last->at) entry->set_last_read_message_id(last->record.value("id", ""));
        setMicros(entry->mutable_last_updated(), last->at);
    }
}

// Each member's new count in the room and total, as an update of its own.
void publishUnreadOf(Store& store, const std::string& roomId, const std::vector<std::string>& members) {
    const auto& chats = store.part<ChatStore>();
    const auto& follows = store.part<FollowStore>();
    for (const std::string& member : members) {
        UnreadFrame frame;
        auto* update = frame.mutable_update();
        addUnreadRoom(*update, chats, roomId, member);
        update->set_total(static_cast<std::int32_t>(unreadTotalOf(chats, follows, member)));
        publishAfterCommit(store, {member}, std::move(frame));
    }
}

std::vector<std::string> othersThan(std::vector<std::string> members, const std::string& member) {
    std::erase(members, member);
    return members;
}

vorn::v1::ChatRoom roomProto(const Json& room) {
    vorn::v1::ChatRoom out;
    out.set_id(room.value("id", ""));
    if (room.contains("roomName") && room["roomName"].is_string()) out.set_room_name(room["roomName"].get<std::string>());
    out.set_room_type(room.value("roomType", ""));
    out.set_admin_id(room.value("adminId", ""));
    setMicros(out.mutable_created_at(), room.value("createdAtMicros", std::int64_t{0}));
    return out;
}

// Who hears of a space's posts: its active members with an account.
std::vector<std::string> feedAudienceOf(const SpaceStore& spaces, const std::string& spaceId) {
    std::vector<std::string> out;
    const StoredSpace* space = spaces.find(spaceId);
    if (space == nullptr) return out;
    for (const auto& m : space->members) {
        if (m.isActive && !m.person && spaces.contentReadable(*space, m.userId)) out.push_back(m.userId);
    }
    return out;
}

bool inSpace(const PostStore& posts, const Json& post, const std::string& spaceId) {
    if (post.value("spaceId", "") == spaceId) return true;
    auto it = posts.shares.find(post.value("id", ""));
    if (it == posts.shares.end()) return false;
    return std::any_of(it->second.begin(), it->second.end(), [&](const Json& s) { return s.value("spaceId", "") == spaceId; });
}

bool listedInFeeds(const PostStore& posts, const Json& post) {
    if (posts.deleted.count(post.value("id", ""))) return false;
    auto published = post.find("published");
    return published == post.end() || !published->is_boolean() || published->get<bool>();
}

bool isUnread(const Json& n) {
    auto read = n.find("read");
    return read == n.end() || !read->is_boolean() || !read->get<bool>();
}

std::int32_t unreadNotificationsOf(const NotificationStore& notifications, const std::string& member) {
    std::int32_t n = 0;
    for (const Json& record : notifications.notifications) {
        if (record.value("receiverId", "") == member && isUnread(record)) ++n;
    }
    return n;
}

vorn::v1::Notification notificationProto(const Json& n) {
    vorn::v1::Notification out;
    out.set_id(n.value("id", ""));
    out.set_sender_id(n.value("senderId", ""));
    out.set_receiver_id(n.value("receiverId", ""));
    out.set_type(n.value("type", ""));
    out.set_reference_id(n.value("referenceId", ""));
    if (n.contains("secReferenceId") && n["secReferenceId"].is_string()) out.set_sec_reference_id(n["secReferenceId"].get<std::string>());
    out.set_is_read(!isUnread(n));
    if (n.contains("createdAt")) setSeconds(out.mutable_created_at(), n["createdAt"]);
    return out;
}

}  // namespace

void publishChatMessage(Store& store, const Json& record, std::int64_t at, bool deleted, const std::string& by) {
    const std::string roomId = record.value("chatId", "");
    const auto members = chatMembersOf(store.part<FollowStore>(), roomId);
    ChatFrame frame;
    if (deleted) {
        auto* e = frame.mutable_message_deleted();
        e->set_message_id(record.value("id", ""));
        e->set_chat_id(roomId);
        e->set_deleted_by(by);
        setMicros(e->mutable_deleted_at(), at);
    } else {
        auto* e = frame.mutable_message_created();
        e->set_message_id(record.value("id", ""));
        e->set_chat_id(roomId);
        e->set_creator_id(record.value("creatorId", ""));
        e->set_message_type(record.value("messageType", "text"));
        setMicros(e->mutable_created_at(), at);
    }
    publishAfterCommit(store, members, std::move(frame));
    publishUnreadOf(store, roomId, members);
}

void publishChatRead(Store& store, const std::string& roomId, const std::string& member) {
    const auto& chats = store.part<ChatStore>();
    ChatFrame frame;
    auto* e = frame.mutable_messages_read();
    e->set_chat_id(roomId);
    auto* read = e->mutable_read();
    read->set_user_id(member);
    if (const StoredChatMessage* last = lastChatMessage(chats, roomId)) {
        read->set_message_id(last->record.value("id", ""));
        read->set_id(member + "/" + last->record.value("id", ""));
        auto it = chats.readThrough.find(member + "/" + roomId);
        if (it != chats.readThrough.end()) setMicros(read->mutable_read_at(), it->second);
    }
    publishAfterCommit(store, chatMembersOf(store.part<FollowStore>(), roomId), std::move(frame));
    publishUnreadOf(store, roomId, {member});
}

void publishChatRoomJoined(Store& store, const std::string& roomId, const std::string& member) {
    const Json* room = store.part<ChatStore>().room(roomId);
    if (room == nullptr) return;
    ChatFrame joined;
    *joined.mutable_room_joined()->mutable_room() = roomProto(*room);
    publishAfterCommit(store, {member}, std::move(joined));
    publishUnreadOf(store, roomId, {member});
}

void publishChatRoomLeft(Store& store, const std::string& roomId, const std::vector<std::string>& members) {
    const auto& chats = store.part<ChatStore>();
    const auto& follows = store.part<FollowStore>();
    for (const std::string& member : members) {
        ChatFrame left;
        left.mutable_room_left()->set_chat_id(roomId);
        publishAfterCommit(store, {member}, std::move(left));
        UnreadFrame counts;
        auto* update = counts.mutable_update();
        update->add_removed_chat_ids(roomId);
        update->set_total(static_cast<std::int32_t>(unreadTotalOf(chats, follows, member)));
        publishAfterCommit(store, {member}, std::move(counts));
    }
}

void publishChatRoomUpdated(Store& store, const std::string& roomId) {
    ChatFrame frame;
    frame.mutable_room_updated()->set_chat_id(roomId);
    publishAfterCommit(store, chatMembersOf(store.part<FollowStore>(), roomId), std::move(frame));
}

void publishChatTyping(Store& store, const std::string& roomId, const std::string& member, bool typing) {
    ChatFrame frame;
    auto* e = frame.mutable_typing();
    e->set_chat_id(roomId);
    e->set_user_id(member);
    e->set_typing(typing);
    publishAfterCommit(store, othersThan(chatMembersOf(store.part<FollowStore>(), roomId), member), std::move(frame));
}

void publishPostableCreated(Store& store, const Json& post, const std::vector<std::string>& spaceIds) {
    if (!listedInFeeds(store.part<PostStore>(), post)) return;
    const auto& spaces = store.part<SpaceStore>();
    for (const std::string& spaceId : spaceIds) {
        FeedFrame frame;
        auto* e = frame.mutable_postable_created();
        e->set_postable_id(post.value("id", ""));
        e->set_space_id(spaceId);
        e->set_owner_id(post.value("ownerId", ""));
        e->set_postable_type(post.value("postableType", ""));
        publishAfterCommit(store, feedAudienceOf(spaces, spaceId), std::move(frame));
    }
}

void publishPostableRemoved(Store& store, const std::string& postId, const std::vector<std::string>& spaceIds) {
    const auto& spaces = store.part<SpaceStore>();
    for (const std::string& spaceId : spaceIds) {
        FeedFrame frame;
        auto* e = frame.mutable_postable_removed();
        e->set_postable_id(postId);
        e->set_space_id(spaceId);
        publishAfterCommit(store, feedAudienceOf(spaces, spaceId), std::move(frame));
    }
}

void publishFeedSnapshot(Store& store, const std::string& member) {
    publishAfterCommit(store, {member}, feedSnapshot(store, member));
}

void publishNotificationCreated(Store& store, const Json& notification) {
    const std::string receiver = notification.value("receiverId", "");
    NotificationsFrame frame;
    auto* e = frame.mutable_created();
    *e->mutable_notification() = notificationProto(notification);
    e->set_unread_count(unreadNotificationsOf(store.part<NotificationStore>(), receiver));
    publishAfterCommit(store, {receiver}, std::move(frame));
}

void publishNotificationDeleted(Store& store, const Json& notification) {
    const std::string receiver = notification.value("receiverId", "");
    NotificationsFrame frame;
    auto* e = frame.mutable_deleted();
    e->set_notification_id(notification.value("id", ""));
    e->set_unread_count(unreadNotificationsOf(store.part<NotificationStore>(), receiver));
    publishAfterCommit(store, {receiver}, std::move(frame));
}

void publishNotificationsRead(Store& store, const std::string& member, const std::vector<std::string>& ids, bool all) {
    NotificationsFrame frame;
    auto* e = frame.mutable_read();
    for (const std::string& id : ids) e->add_notification_ids(id);
    e->set_all(all);
    e->set_unread_count(unreadNotificationsOf(store.part<NotificationStore>(), member));
    publishAfterCommit(store, {member}, std::move(frame));
}

void publishNotificationsSnapshot(Store& store, const std::string& member) {
    publishAfterCommit(store, {member}, notificationsSnapshot(store, member));
}

ChatFrame chatSnapshot(Store& store, const std::string& member) {
    const auto& chats = store.part<ChatStore>();
    ChatFrame frame;
    auto* snapshot = frame.mutable_snapshot();
    for (const Json* room : chatRoomsOf(chats, store.part<FollowStore>(), member)) {
        auto* state = snapshot->add_rooms();
        state->set_chat_id(room->value("id", ""));
        if (const StoredChatMessage* last = lastChatMessage(chats, room->value("id", ""))) {
            state->set_last_message_id(last->record.value("id", ""));
            setMicros(state->mutable_last_message_at(), last->at);
        }
    }
    return frame;
}

UnreadFrame unreadSnapshot(Store& store, const std::string& member) {
    const auto& chats = store.part<ChatStore>();
    UnreadFrame frame;
    auto* counts = frame.mutable_snapshot();
    std::int64_t total = 0;
    for (const Json* room : chatRoomsOf(chats, store.part<FollowStore>(), member)) {
        const std::string id = room->value("id", "");
        const std::int64_t n = chatUnreadIn(chats, id, member);
        total += n;
        if (n > 0) addUnreadRoom(*counts, chats, id, member);
    }
    counts->set_total(static_cast<std::int32_t>(total));
    return frame;
}

NotificationsFrame notificationsSnapshot(Store& store, const std::string& member) {
    const auto& notifications = store.part<NotificationStore>();
    NotificationsFrame frame;
    auto* snapshot = frame.mutable_snapshot();
    snapshot->set_unread_count(unreadNotificationsOf(notifications, member));
    std::vector<const Json*> mine;
    for (const Json& n : notifications.notifications) {
        if (n.value("receiverId", "") == member) mine.push_back(&n);
    }
    // The twenty newest, newest first.
    for (auto it = mine.rbegin(); it != mine.rend() && snapshot->recent_size() < 20; ++it)
        *snapshot->add_recent() = notificationProto(**it);
    return frame;
}

FeedFrame feedSnapshot(Store& store, const std::string& member) {
    const auto& posts = store.part<PostStore>();
    FeedFrame frame;
    auto* snapshot = frame.mutable_snapshot();
    for (const std::string& spaceId : realtimeSpacesOf(store, member, {})) {
        auto* state = snapshot->add_spaces();
        state->set_space_id(spaceId);
        // Posts are kept newest first.
        for (const Json& post : posts.posts) {
            if (listedInFeeds(posts, post) && inSpace(posts, post, spaceId)) {
                state->set_last_postable_id(post.value("id", ""));
                break;
            }
        }
    }
    return frame;
}

std::vector<std::string> realtimeRoomsOf(Store& store, const std::string& member, const std::vector<std::string>& asked) {
    std::vector<std::string> rooms;
    const std::set<std::string> wanted(asked.begin(), asked.end());
    for (const Json* room : chatRoomsOf(store.part<ChatStore>(), store.part<FollowStore>(), member)) {
        const std::string id = room->value("id", "");
        if (wanted.empty() || wanted.count(id)) rooms.push_back(id);
    }
    return rooms;
}

std::vector<std::string> realtimeSpacesOf(Store& store, const std::string& member, const std::vector<std::string>& asked) {
    std::vector<std::string> out;
    const std::set<std::string> wanted(asked.begin(), asked.end());
    const auto& spaces = store.part<SpaceStore>();
    for (const StoredSpace& space : spaces.spaces) {
        if (!space.hasMember(member) || !spaces.contentReadable(space, member)) continue;
        if (wanted.empty() || wanted.count(space.id)) out.push_back(space.id);
    }
    return out;
}

}  // namespace quorvane::devserver
