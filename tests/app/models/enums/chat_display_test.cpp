#include <gtest/gtest.h>

#include "app/models/enums/chat_display.h"

using quorvane::ChatDisplay;
using quorvane::ChatMemberName;
using quorvane::ChatRoomView;

namespace {

const std::vector<ChatMemberName> kKnown = {
    {"me", "Mia Self"},   {"a", "Ana Alvarez"}, {"b", "Ben Brown"}, {"c", "Cy Chen"},
    {"d", "Dee Dunn"},    {"e", "Eve Evans"},   {"x", "Xavier Outside"},
};

ChatRoomView room(std::vector<std::string> ids) {
    ChatRoomView r;
    r.memberIds = std::move(ids);
    return r;
}

ChatRoomView room(std::vector<std::string> ids, const char* name) {
    ChatRoomView r = room(std::move(ids));
    r.roomName.emplace(name);
    return r;
}

TEST(ChatDisplay, GroupChatHasMoreThanTwoMembers) {
    EXPECT_FALSE(ChatDisplay::isGroupChat(room({"me", "a"})));
    EXPECT_TRUE(ChatDisplay::isGroupChat(room({"me", "a", "b"})));
    EXPECT_FALSE(ChatDisplay::isGroupChat(room({})));
}

TEST(ChatDisplay, Title) {
    struct Case {
        ChatRoomView room;
        std::string_view title;
    };
    const Case cases[] = {
        {room({"me", "a"}), "Ana Alvarez"},
        {room({"me", "a"}, "Named"), "Ana Alvarez"},  // a one-to-one room ignores its name
        {room({"me", "zz"}), "Unknown User"},
        {room({"me"}), "Unknown User"},
        {room({"me", "a", "b"}, "Perio Club"), "Perio Club"},
        {room({"me", "a", "b"}, ""), "Ana, Ben"},
        {room({"me", "b", "a", "c"}), "Ana, Ben, Cy"},  // in the order the members are known
        {room({"me", "y", "z"}), "Group Chat"},
    };
    for (const Case& c : cases) EXPECT_EQ(ChatDisplay::getTitle(c.room, "me", kKnown), c.title);
}

TEST(ChatDisplay, MemberNamesText) {
    struct Case {
        ChatRoomView room;
        std::string_view text;
    };
    const Case cases[] = {
        {room({"me"}), "Chat"},
        {room({}), "Chat"},
        {room({"me", "zz"}), "Group Chat"},
        {room({"me", "a"}), "Ana & you"},
        {room({"me", "a", "b"}), "Ana, Ben & you"},
        {room({"me", "a", "b", "c"}), "Ana, Ben, Cy"},
        {room({"me", "a", "b", "c", "d", "e"}), "Ana, Ben, Cy, +2 others"},
        {room({"a", "b", "c", "d"}), "Ana, Ben, Cy, +1 others"},
    };
    for (const Case& c : cases) EXPECT_EQ(ChatDisplay::getMemberNamesText(c.room, "me", kKnown), c.text);
}

TEST(ChatDisplay, ShortNameIsTheFirstWord) {
    const std::vector<ChatMemberName> known = {{"a", "  Ana  Maria "}, {"b", ""}, {"c", "Cy"}};
    EXPECT_EQ(ChatDisplay::getMemberNamesText(room({"me", "a", "b", "c"}), "me", known), "Ana, , Cy");
}

}  // namespace
