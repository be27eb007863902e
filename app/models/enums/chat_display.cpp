#include "app/models/enums/chat_display.h"

#include <algorithm>

#include "app/utils/unicode_text.h"

namespace quorvane {

namespace {

// Known members in the room other than the signed-in one, in the order given.
std::vector<const ChatMemberName*> others(const ChatRoomView& room, std::string_view currentUid,
                                          const std::vector<ChatMemberName>& known) {
    std::vector<const ChatMemberName*> out;
    for (const ChatMemberName& m : known) {
        if (m.id == currentUid) continue;
        if (std::find(room.memberIds.begin(), room.memberIds.end(), m.id) == room.memberIds.end()) continue;
        out.push_back(&m);
    }
    return out;
}

std::string shortName(const ChatMemberName& m) {
    const auto words = text::splitWords(m.displayName);
    return words.empty() ? std::string() : words.front();
}

std::vector<std::string> shortNames(const std::vector<const ChatMemberName*>& members, std::size_t limit) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < members.size() && i < limit; ++i) out.push_back(shortName(*members[i]));
    return out;
}

}  // namespace

bool ChatDisplay::isGroupChat(const ChatRoomView& room) { return room.memberIds.size() > 2; }

std::string ChatDisplay::getTitle(const ChatRoomView& room, std::string_view currentUid,
                                  const std::vector<ChatMemberName>& knownMembers) {
    const auto members = others(room, currentUid, knownMembers);
    if (room.memberIds.size() <= 2) return members.empty() ? std::string("Unknown User") : members.front()->displayName;
    if (room.roomName && !room.roomName->empty()) return *room.roomName;
    if (members.empty()) return "Group Chat";
    return text::join(shortNames(members, members.size()), ", ");
}

std::string ChatDisplay::getMemberNamesText(const ChatRoomView& room, std::string_view currentUid,
                                            const std::vector<ChatMemberName>& knownMembers) {
    const auto members = others(room, currentUid, knownMembers);
    if (members.empty()) return room.memberIds.size() < 2 ? "Chat" : "Group Chat";
    if (members.size() > 3) {
        return text::join(shortNames(members, 3), ", ") + ", +" + std::to_string(members.size() - 3) + " others";
    }
    if (members.size() == 3) return text::join(shortNames(members, 3), ", ");
    return text::join(shortNames(members, 2), ", ") + " & you";
}

}  // namespace quorvane
