#pragma once
// Chats: a chat, its details, its editor, a new chat and its photos.
#include <any>
#include <optional>
#include <string>
#include <vector>

#include "app/config/router/records/route_record.h"
#include "app/models/chat/chat_records.h"

namespace quorvane {

struct MessagesPageRoute : platform::TypedRoute {
    static constexpr const char* kName = "chat";
    std::string chatId;
    QV_ROUTE_COMMON(MessagesPageRoute);
};

struct ChatDetailsRoute : platform::TypedRoute {
    static constexpr const char* kName = "chat-details";
    std::string chatId;
    std::any messages;
    QV_ROUTE_COMMON(ChatDetailsRoute);
    std::any extra() const override { return messages; }
};

struct EditChatPageRoute : platform::TypedRoute {
    static constexpr const char* kName = "edit-chat";
    std::string chatId;
    QV_ROUTE_COMMON(EditChatPageRoute);
};

// Pushed without its extra; the page takes a member list from the
// navigation's extra when there is one, else the record's.
struct CreateChatRoute : platform::TypedRoute {
    static constexpr const char* kName = "create-chat";
    std::optional<std::string> uid;
    std::any members;
    QV_ROUTE_COMMON(CreateChatRoute);
};

// The messages whose photos the media page shows.
using ChatMediaMessages = std::vector<Message>;

struct ChatRouteNames {
    static constexpr const char* media = "chat-media";
};

}  // namespace quorvane
