#pragma once
// Titles and member lines of chat rooms. The room is given by its member
// ids and name; known members by id and display name, in the order the
// caller knows them.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

struct ChatMemberName {
    std::string id;
    std::string displayName;
};

struct ChatRoomView {
    std::vector<std::string> memberIds;
    std::optional<std::string> roomName;
};

struct ChatDisplay {
    // More than two members.
    static bool isGroupChat(const ChatRoomView& room);
    // A one-to-one room by the other member, a group by its name or the
    // other members' first names.
    static std::string getTitle(const ChatRoomView& room, std::string_view currentUid,
                                const std::vector<ChatMemberName>& knownMembers);
    // "Ana & you", "Ana, Ben & you", "Ana, Ben, Cy", "Ana, Ben, Cy, +2 others".
    static std::string getMemberNamesText(const ChatRoomView& room, std::string_view currentUid,
                                          const std::vector<ChatMemberName>& knownMembers);
};

}  // namespace quorvane
