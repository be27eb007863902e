#pragma once
// What the writing areas tell the realtime streams, and the snapshots a new
// stream begins with. Each publish call is made under the store's lock, in
// the write it reports: the frames and who gets them are worked out there,
// from the store as the write leaves it, and go out once the write is kept.
#include "devserver/areas/realtime/realtime_hub.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace quorvane::devserver {

// Chat: a message stored or deleted (`record` as the chat area keeps it,
// `at` its instant in microseconds), to the room's members, with their
// unread counts after it.
void publishChatMessage(Store& store, const nlohmann::ordered_json& record, std::int64_t at, bool deleted,
                        const std::string& by);
// `member` read the room through its newest message.
void publishChatRead(Store& store, const std::string& roomId, const std::string& member);
// `member` joined the room (made it, or was added).
void publishChatRoomJoined(Store& store, const std::string& roomId, const std::string& member);
// `members` left the room (or it went): they hear of it and lose its count.
void publishChatRoomLeft(Store& store, const std::string& roomId, const std::vector<std::string>& members);
// The room's details or members changed: to its members.
void publishChatRoomUpdated(Store& store, const std::string& roomId);
// `member` started or stopped typing in the room: to the room's other members.
void publishChatTyping(Store& store, const std::string& roomId, const std::string& member, bool typing);

// Feed: a published post in these spaces, or one removed from them; to the
// members of each space.
void publishPostableCreated(Store& store, const nlohmann::ordered_json& post, const std::vector<std::string>& spaceIds);
void publishPostableRemoved(Store& store, const std::string& postId, const std::vector<std::string>& spaceIds);
// The member's spaces changed (joined, left, added, removed): a new snapshot.
void publishFeedSnapshot(Store& store, const std::string& member);

// Notifications as the notifications area stores them, to their receiver.
void publishNotificationCreated(Store& store, const nlohmann::ordered_json& notification);
void publishNotificationDeleted(Store& store, const nlohmann::ordered_json& notification);
// `member` marked these of theirs read (`all`: every one they had unread).
void publishNotificationsRead(Store& store, const std::string& member, const std::vector<std::string>& ids, bool all);
// The member's notifications changed otherwise (one marked unread again): a new snapshot.
void publishNotificationsSnapshot(Store& store, const std::string& member);

// The snapshots, read under the store's lock.
ChatFrame chatSnapshot(Store& store, const std::string& member);
UnreadFrame unreadSnapshot(Store& store, const std::string& member);
NotificationsFrame notificationsSnapshot(Store& store, const std::string& member);
FeedFrame feedSnapshot(Store& store, const std::string& member);

// The rooms and spaces a stream of the member may be about, narrowed to
// `asked` when the request names some (those of others are left out).
std::vector<std::string> realtimeRoomsOf(Store& store, const std::string& member, const std::vector<std::string>& asked);
std::vector<std::string> realtimeSpacesOf(Store& store, const std::string& member, const std::vector<std::string>& asked);

}  // namespace quorvane::devserver
