#pragma once
// One press of the chat composer's send: the messages it makes, in the
// order post, photo, text, and their delivery one after another (the photo
// stored first), each shown pending at once and marked on its own.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/models/chat/chat_records.h"
#include "app/models/photo/picked_file.h"
#include "app/models/postable/postable.h"
#include "platform/async/future.h"
#include "platform/time/date_time.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

struct ChatSendInput {
    std::string chatId;
    std::string creatorId;
    // Already trimmed.
    std::string text;
    bool hasPhoto = false;
    PostablePtr post;
    platform::DateTime now;
    std::function<std::string()> newId;
};

struct ChatSendPlan {
    std::vector<Message> messages;
    // The photo message's place in `messages`, or -1.
    int photoIndex = -1;
};

// The post message (its caption the text), the photo message (the text as
// caption when no post), the text message only when nothing is attached.
// Every message `sending`, created at `now` in UTC.
ChatSendPlan planChatSend(const ChatSendInput& input);

// The photo record of an upload for the photo message `parentId`.
PhotoModel chatPhotoRecord(const PickedFile& file, std::vector<std::uint8_t> bytes, const std::string& parentId);

// Adds each message of `plan` to the room's pending sends, then delivers
// them in order. A photo that gets no stored photo fails its message; the
// bytes never travel inside it. A caption the server did not keep follows
// as a text message of its own. Never fails.
platform::Future<void> deliverChatSend(platform::ProviderContainer& container, ChatSendPlan plan,
                                       std::optional<PickedFile> photo);

}  // namespace quorvane
