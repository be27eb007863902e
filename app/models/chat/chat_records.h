#pragma once
// The chat feature's records: a room (`Chat`), one message (`Message`), a
// room read with a page of its messages (`ChatComposite`) and the answers of
// the message-create and member-change calls. Plain values; a changed copy
// is made with copyWith.
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/models/enums/chat_type.h"
#include "app/models/enums/message_status.h"
#include "app/models/enums/message_type.h"
#include "app/models/photo/photo_model.h"
#include "platform/time/clock.h"
#include "platform/time/date_time.h"

namespace quorvane {

struct Message {
    std::string id;
    std::string chatId;
    std::string creatorId;
    std::string message;
    MessageType messageType = MessageType::unknown;
    platform::DateTime createdAt;
    MessageStatus status = MessageStatus::sent;
    std::optional<std::string> caption;
    // Kept under the message's id by the photo service; never in the JSON.
    std::optional<PhotoModel> photo;
    // Read receipts as the server sent them: a JSON array, never
    // interpreted here.
    std::shared_ptr<const nlohmann::ordered_json> readBy;
    std::optional<platform::DateTime> readAt;

    bool hasCaption() const { return caption.has_value() && !caption->empty(); }

    // Throws json_fields::JsonTypeError for a missing id, chat id or creator
    // and for a value of the wrong kind, UnknownEnumValue for a status that
    // names no delivery state.
    static Message fromJson(const nlohmann::ordered_json& json,
                            const platform::Clock& clock = platform::Clock::system());
    nlohmann::ordered_json toJson() const;

    // A given value replaces its field; a photo or status cannot be removed.
    struct Changes {
        std::optional<std::string> message;
        std::optional<PhotoModel> photo;
        std::optional<MessageStatus> status;
    };
    Message copyWith(Changes changes) const;

    // By send time as an instant: <0, 0 or >0.
    int compareTo(const Message& other) const;

    friend bool operator==(const Message& a, const Message& b);
};

struct Chat {
    std::string id;
    std::optional<std::string> roomName;
    std::optional<std::string> adminId;
    std::optional<ChatType> roomType;
    platform::DateTime createdAt;
    std::optional<Message> lastMessage;
    std::vector<std::string> memberFollowModelIds;
    std::vector<std::string> memberUIDs;

    // Never reads a last message or follow ids. Throws
    // json_fields::JsonTypeError for a missing id or a non-text member.
    static Chat fromJson(const nlohmann::ordered_json& json, const platform::Clock& clock = platform::Clock::system());
    // Exactly "id", "roomName", "adminId", "roomType" and "createdAt".
    nlohmann::ordered_json toJson() const;

    struct Changes {
        std::optional<std::string> roomName;
        std::optional<Message> lastMessage;
        std::optional<std::vector<std::string>> memberFollowModelIds;
        std::optional<std::vector<std::string>> memberUIDs;
    };
    Chat copyWith(Changes changes) const;

    friend bool operator==(const Chat& a, const Chat& b);
};

// Figures the server may send beside a composite; nothing reads them.
struct ChatCompositeMetadata {
    std::int64_t totalMessages = 0;
    std::int64_t totalPhotos = 0;
    std::int64_t processingTimeMs = 0;

    static ChatCompositeMetadata fromJson(const nlohmann::ordered_json& json);
};

struct ChatComposite {
    Chat chatRoom;
    std::vector<Message> messages;
    std::optional<ChatCompositeMetadata> metadata;

    // The room from "chatRoom", or from the whole object when that is
    // missing or null.
    static ChatComposite fromJson(const nlohmann::ordered_json& json,
                                  const platform::Clock& clock = platform::Clock::system());
};

struct MessageCreateResult {
    bool success = false;
    // The server kept the caption (true when there was none).
    bool captionPersisted = true;

    static MessageCreateResult failure() { return {false, true}; }
};

enum class ChatMemberChangeResult { success, forbidden, failed };

// "ChatMemberChangeResult.forbidden"
std::string toString(ChatMemberChangeResult result);

}  // namespace quorvane
