#include "app/models/chat/chat_records.h"

#include <chrono>

#include "app/utils/date_utils.h"
#include "app/utils/json_fields.h"
#include "platform/async/developer_lines.h"

namespace quorvane {
namespace {

using json_fields::Json;

platform::DateTime dateOr15DaysAgo(const Json* value, const platform::Clock& clock) {
    if (value != nullptr) {
        if (auto t = dateTimeFromJson(*value)) return *t;
    }
    return clock.now().toUtc().subtract(std::chrono::hours(24 * 15));
}

std::optional<std::string> textOrNull(const Json& json, const char* key) {
    const Json* v = json_fields::nonNull(json, key);
    if (v == nullptr) return std::nullopt;
    return json_fields::asText(*v, key);
}

// The first photo of "photos" (a list) or the one object given.
std::optional<PhotoModel> parsePhoto(const Json* photos, const std::string& messageId, std::string_view type,
                                     const platform::Clock& clock) {
    if (photos != nullptr) {
        if (photos->is_array() && !photos->empty()) return PhotoModel::fromJson(photos->front(), clock);
        if (photos->is_object()) return PhotoModel::fromJson(*photos, clock);
    }
    if (type == "image" && photos != nullptr)
        platform::DeveloperLines::write("[Message] image message " + messageId + " came without photos");
    return std::nullopt;
}

bool sameReceipts(const std::shared_ptr<const Json>& a, const std::shared_ptr<const Json>& b) {
    if (!a || !b) return !a && !b;
    return *a == *b;
}

}  // namespace

Message Message::fromJson(const Json& json, const platform::Clock& clock) {
    if (!json.is_object()) throw json_fields::JsonTypeError("message", "an object");
    Message m;
    m.id = json_fields::requiredText(json, "id");
    m.chatId = json_fields::requiredText(json, "chatId");
    m.creatorId = json_fields::requiredText(json, "creatorId");
    m.message = textOrNull(json, "message").value_or("");
    const auto type = textOrNull(json, "messageType");
    m.messageType = MessageType::fromJson(type ? std::optional<std::string_view>(*type) : std::nullopt);
    m.createdAt = dateOr15DaysAgo(json_fields::find(json, "createdAt"), clock);
    if (auto status = textOrNull(json, "status")) m.status = MessageStatus::fromJson(*status);
    if (const Json* caption = json_fields::nonNull(json, "caption");
        caption && caption->is_string() && !caption->get_ref<const std::string&>().empty())
        m.caption = caption->get<std::string>();
    if (const Json* readBy = json_fields::nonNull(json, "readBy")) {
        if (readBy->is_array()) m.readBy = std::make_shared<const Json>(*readBy);
        else if (readBy->is_object()) m.readBy = std::make_shared<const Json>(Json::array({*readBy}));
    }
    if (const Json* readAt = json_fields::nonNull(json, "readAt")) m.readAt = dateOr15DaysAgo(readAt, clock);
    m.photo = parsePhoto(json_fields::find(json, "photos"), m.id, type.value_or("unknown"), clock);
    return m;
}

Json Message::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["chatId"] = chatId;
    j["creatorId"] = creatorId;
    j["message"] = message;
    j["createdAt"] = createdAt.toIso8601();
    j["messageType"] = std::string(messageType.name());
    j["status"] = std::string(status.name());
    if (caption) j["caption"] = *caption;
    if (readBy) j["readBy"] = *readBy;
    if (readAt) j["readAt"] = readAt->toIso8601();
    return j;
}

Message Message::copyWith(Changes changes) const {
    Message m = *this;
    if (changes.message) m.message = std::move(*changes.message);
    if (changes.photo) m.photo = std::move(changes.photo);
    if (changes.status) m.status = *changes.status;
    return m;
}

int Message::compareTo(const Message& other) const {
    if (createdAt.isBefore(other.createdAt)) return -1;
    if (createdAt.isAfter(other.createdAt)) return 1;
    return 0;
}

bool operator==(const Message& a, const Message& b) {
    return a.id == b.id && a.chatId == b.chatId && a.creatorId == b.creatorId && a.message == b.message &&
           a.messageType == b.messageType && a.createdAt == b.createdAt && a.status == b.status &&
           a.caption == b.caption && a.photo == b.photo && sameReceipts(a.readBy, b.readBy) && a.readAt == b.readAt;
}

Chat Chat::fromJson(const Json& json, const platform::Clock& clock) {
    if (!json.is_object()) throw json_fields::JsonTypeError("chat", "an object");
    Chat c;
    c.id = json_fields::requiredText(json, "id");
    c.roomName = textOrNull(json, "roomName");
    c.adminId = textOrNull(json, "adminId");
    if (const Json* type = json_fields::nonNull(json, "roomType"); type && type->is_string())
        c.roomType = ChatType::fromName(type->get_ref<const std::string&>());
    c.createdAt = dateOr15DaysAgo(json_fields::find(json, "createdAt"), clock);
    if (const Json* members = json_fields::nonNull(json, "memberUIDs")) {
        if (!members->is_array()) throw json_fields::JsonTypeError("memberUIDs", "a list");
        c.memberUIDs.reserve(members->size());
        for (const Json& member : *members) c.memberUIDs.push_back(json_fields::asText(member, "memberUIDs"));
    }
    return c;
}

Json Chat::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["roomName"] = roomName ? Json(*roomName) : Json(nullptr);
    j["adminId"] = adminId ? Json(*adminId) : Json(nullptr);
    j["roomType"] = std::string(roomType ? roomType->name() : ChatType(ChatType::oneToOne).name());
    j["createdAt"] = createdAt.toIso8601();
    return j;
}

Chat Chat::copyWith(Changes changes) const {
    Chat c = *this;
    if (changes.roomName) c.roomName = std::move(changes.roomName);
    if (changes.lastMessage) c.lastMessage = std::move(changes.lastMessage);
    if (changes.memberFollowModelIds) c.memberFollowModelIds = std::move(*changes.memberFollowModelIds);
    if (changes.memberUIDs) c.memberUIDs = std::move(*changes.memberUIDs);
    return c;
}

bool operator==(const Chat& a, const Chat& b) {
    return a.id == b.id && a.roomName == b.roomName && a.adminId == b.adminId && a.roomType == b.roomType &&
           a.createdAt == b.createdAt && a.lastMessage == b.lastMessage &&
           a.memberFollowModelIds == b.memberFollowModelIds && a.memberUIDs == b.memberUIDs;
}

ChatCompositeMetadata ChatCompositeMetadata::fromJson(const Json& json) {
    ChatCompositeMetadata m;
    auto whole = [&](const char* key) -> std::int64_t {
        const Json* v = json_fields::nonNull(json, key);
        return v ? json_fields::asInteger(*v, key) : 0;
    };
    m.totalMessages = whole("totalMessages");
    m.totalPhotos = whole("totalPhotos");
    m.processingTimeMs = whole("processingTimeMs");
    return m;
}

ChatComposite ChatComposite::fromJson(const Json& json, const platform::Clock& clock) {
    if (!json.is_object()) throw json_fields::JsonTypeError("composite", "an object");
    const Json* room = json_fields::nonNull(json, "chatRoom");
    ChatComposite c{Chat::fromJson(room ? *room : json, clock), {}, std::nullopt};
    if (const Json* messages = json_fields::nonNull(json, "messages")) {
        if (!messages->is_array()) throw json_fields::JsonTypeError("messages", "a list");
        c.messages.reserve(messages->size());
        for (const Json& m : *messages) c.messages.push_back(Message::fromJson(m, clock));
    }
    if (const Json* metadata = json_fields::nonNull(json, "metadata")) c.metadata = ChatCompositeMetadata::fromJson(*metadata);
    return c;
}

std::string toString(ChatMemberChangeResult result) {
    switch (result) {
        case ChatMemberChangeResult::success:
            return "ChatMemberChangeResult.success";
        case ChatMemberChangeResult::forbidden:
            return "ChatMemberChangeResult.forbidden";
        case ChatMemberChangeResult::failed:
            break;
    }
    return "ChatMemberChangeResult.failed";
}

}  // namespace quorvane
