#include "app/views/shared/composer/chat_send.h"

#include "app/providers/user/current_uid_provider.h"
#include "app/repositories/chat/chat_repository_provider.h"
#include "app/repositories/gallery/gallery_repository_provider.h"
#include "app/utils/photo_upload.h"
#include "app/utils/uuid_text.h"
#include "app/views/chat/controller/chat_controller.h"
#include "app/views/chat/controller/pending_messages.h"
#include "app/views/chat/providers/chat_composite_providers.h"
#include "platform/async/best_effort.h"
#include "platform/state/providers.h"
#include "platform/time/clock.h"

namespace quorvane {

namespace {

Message chatSendMessage(const ChatSendInput& in, MessageType type, std::string text, std::optional<std::string> caption) {
    Message m;
    m.id = in.newId ? in.newId() : newUuidText();
    m.chatId = in.chatId;
    m.creatorId = in.creatorId;
    m.message = std::move(text);
    m.messageType = type;
    m.createdAt = in.now.toUtc();
    m.status = MessageStatus::sending;
    m.caption = std::move(caption);
    return m;
}

// Stores one message; true when the server took it. `captionKept` tells
// whether its caption survived.
platform::Future<bool> storeChatMessage(platform::ProviderContainer& container, Message message, bool& captionKept) {
    auto repository = platform::read(container, chatRepositoryProvider);
    auto creating = repository->createMessageDetailed(message);
    auto created = co_await std::move(creating);
    captionKept = created.captionPersisted;
    co_return created.success;
}

platform::Future<void> deliverOneChatMessage(platform::ProviderContainer& container, Message message,
                                             std::optional<PickedFile> photo) {
    auto pending = platform::notifier(container, pendingMessagesProvider);
    const std::string roomId = message.chatId;
    bool stored = false;
    bool captionKept = true;
    Message sent = message.copyWith({.status = MessageStatus::sent});
    try {
        bool ready = true;
        if (photo) {
            auto reading = readPickedFile(*photo);
            auto bytes = co_await std::move(reading);
            if (!pending->mounted()) co_return;
            auto gallery = platform::read(container, galleryRepositoryProvider);
            auto uploading = gallery->uploadPhoto(chatPhotoRecord(*photo, std::move(bytes), message.id));
            auto uploaded = co_await std::move(uploading);
            if (!pending->mounted()) co_return;
            // Without a stored photo the message fails: the local bytes
            // never go out inside it (the server may have refused them).
            if (uploaded) sent = sent.copyWith({.photo = *uploaded});
            else ready = false;
        }
        if (ready) {
            auto storing = storeChatMessage(container, sent, captionKept);
            stored = co_await std::move(storing);
            // The member who sent it has gone: nothing of it reaches the next.
            if (!pending->mounted()) co_return;
        }
        if (stored) {
            platform::notifier(container, chatControllerProvider)->updateLastMessage(sent);
            platform::invalidate(container, unifiedChatCompositeProvider(roomId));
        }
    } catch (...) {
        platform::noteIgnoredFailure("chat message delivery", std::current_exception());
        stored = false;
    }
    if (!pending->mounted()) co_return;
    if (!stored) {
        pending->markMessageFailed(roomId, message.id);
        co_return;
    }
    if (captionKept || !message.hasCaption()) co_return;
    // The caption the server dropped follows as a plain text message.
    auto uid = platform::readFuture(container, currentUIDAsyncProvider);
    std::string memberId;
    try {
        memberId = co_await std::move(uid);
    } catch (...) {
    }
    if (memberId.empty() || !pending->mounted()) co_return;
    ChatSendInput in;
    in.chatId = roomId;
    in.creatorId = memberId;
    in.now = platform::Clock::system().now();
    Message fallback = chatSendMessage(in, MessageType::text, *message.caption, std::nullopt);
    pending->addPendingMessage(roomId, fallback);
    auto following = deliverOneChatMessage(container, std::move(fallback), std::nullopt);
    co_await std::move(following);
}

}  // namespace

ChatSendPlan planChatSend(const ChatSendInput& in) {
    ChatSendPlan plan;
    const std::optional<std::string> caption = in.text.empty() ? std::nullopt : std::optional<std::string>(in.text);
    if (in.post) plan.messages.push_back(chatSendMessage(in, MessageType::postable, in.post->id(), caption));
    if (in.hasPhoto) {
        plan.photoIndex = static_cast<int>(plan.messages.size());
        plan.messages.push_back(chatSendMessage(in, MessageType::image, "", in.post ? std::nullopt : caption));
    }
    if (!in.post && !in.hasPhoto && !in.text.empty())
        plan.messages.push_back(chatSendMessage(in, MessageType::text, in.text, std::nullopt));
    return plan;
}

PhotoModel chatPhotoRecord(const PickedFile& file, std::vector<std::uint8_t> bytes, const std::string& parentId) {
    PhotoModel p;
    p.id = newUuidText();
    p.parentId = parentId;
    p.body = std::move(bytes);
    const std::string mime = resolveUploadMimeType(file.mimeType, file.name());
    p.name = neutralPhotoName(mime, 1);
    p.localOriginalName = file.name();
    p.mimeType = mime;
    p.createdAt = platform::Clock::system().now();
    return p;
}

platform::Future<void> deliverChatSend(platform::ProviderContainer& container, ChatSendPlan plan,
                                       std::optional<PickedFile> photo) {
    auto pending = platform::notifier(container, pendingMessagesProvider);
    for (const Message& m : plan.messages) pending->addPendingMessage(m.chatId, m);
    for (std::size_t i = 0; i < plan.messages.size(); ++i) {
        if (!pending->mounted()) co_return;
        const bool isPhoto = static_cast<int>(i) == plan.photoIndex;
        auto delivering = deliverOneChatMessage(container, plan.messages[i], isPhoto ? photo : std::nullopt);
        co_await std::move(delivering);
    }
}

}  // namespace quorvane
