#pragma once
// The chat area's part of the store: rooms, their messages and how far each
// member has read. Room membership lives in the follows area, as follows of
// kind "chat" (follower the member, followed id the room), in the order the
// members joined. The server's request lock guards it.
#include "devserver/server/store.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvane::devserver {

class FollowStore;

struct StoredChatMessage {
    nlohmann::ordered_json record;  // the message as the client reads it
    std::int64_t at = 0;            // microseconds since the epoch, for order
};

struct ChatStore {
    // {"id", "roomName", "roomType", "adminId", "createdAt"}, by id.
    RecordedMap<std::string, nlohmann::ordered_json> rooms;
    // Every message of every room, oldest first.
    RecordedList<StoredChatMessage> messages;
    // Member id + "/" + room id to the instant (microseconds) read through.
    RecordedMap<std::string, std::int64_t> readThrough;
    // Test faults of ListChatRooms: "", "repeatedToken", "foreignMembers",
    // "badStatus".
    RecordedValue<std::string> listFault{std::string()};

    void recordChangesIn(UndoLog& undo) {
        rooms.recordChangesIn(undo);
        messages.recordChangesIn(undo);
        readThrough.recordChangesIn(undo);
        listFault.recordChangesIn(undo);
    }

    const nlohmann::ordered_json* room(const std::string& id) const {
        auto it = rooms.find(id);
        return it == rooms.end() ? nullptr : &it->second;
    }
    // The room a message belongs to, when the message exists.
    std::optional<std::string> roomOfMessage(const std::string& messageId) const {
        for (const auto& m : messages) {
            if (m.record.value("id", "") == messageId) return m.record.value("chatId", "");
        }
        return std::nullopt;
    }
};

// The room's members in the order they joined, and the ids of their
// follows.
std::vector<std::string> chatMembersOf(const FollowStore& follows, const std::string& roomId);
std::vector<std::string> chatMembershipIdsOf(const FollowStore& follows, const std::string& roomId);
bool isChatMember(const FollowStore& follows, const std::string& roomId, const std::string& memberId);

}  // namespace quorvane::devserver
