#include "app/views/chat/controller/pending_messages.h"

#include <algorithm>
#include <unordered_map>

#include "app/repositories/chat/chat_repository.h"
#include "app/repositories/chat/chat_repository_provider.h"
#include "app/views/chat/controller/chat_controller.h"
#include "app/views/chat/providers/chat_composite_providers.h"
#include "app/views/chat/providers/chat_older_messages.h"
#include "app/views/chat/providers/message_order.h"
#include "platform/async/event_loop.h"
#include "platform/state/providers.h"

namespace quorvane {

using platform::Future;

namespace {

PendingSends::iterator roomEntry(PendingSends& all, const std::string& roomId) {
    return std::find_if(all.begin(), all.end(), [&](const auto& e) { return e.first == roomId; });
}

}  // namespace

void PendingMessages::addPendingMessage(const std::string& roomId, const Message& message) {
    PendingSends next = state();
    auto it = roomEntry(next, roomId);
    if (it == next.end()) {
        next.emplace_back(roomId, std::vector<Message>{message});
    } else {
        std::vector<Message> list = it->second;
        list.push_back(message);
        it->second = std::move(list);
    }
    setState(std::move(next));
}

void PendingMessages::mark(const std::string& roomId, const std::string& messageId, MessageStatus status) {
    PendingSends next = state();
    auto it = roomEntry(next, roomId);
    if (it == next.end()) return;
    std::vector<Message> list;
    list.reserve(it->second.size());
    for (const Message& m : it->second) list.push_back(m.id == messageId ? m.copyWith({.status = status}) : m);
    it->second = std::move(list);
    setState(std::move(next));
}

void PendingMessages::markMessageFailed(const std::string& roomId, const std::string& messageId) {
    mark(roomId, messageId, MessageStatus::failed);
}

void PendingMessages::markMessageSending(const std::string& roomId, const std::string& messageId) {
    mark(roomId, messageId, MessageStatus::sending);
}

void PendingMessages::removePendingMessage(const std::string& roomId, const std::string& messageId) {
    PendingSends next = state();
    auto it = roomEntry(next, roomId);
    if (it == next.end()) return;
    std::vector<Message> kept;
    for (const Message& m : it->second)
        if (m.id != messageId) kept.push_back(m);
    if (kept.size() == it->second.size()) return;
    if (kept.empty())
        next.erase(it);
    else
        it->second = std::move(kept);
    setState(std::move(next));
}

void PendingMessages::removeDelivered(const std::string& roomId, const std::vector<Message>& serverMessages) {
    const PendingSends& current = state();
    auto found = std::find_if(current.begin(), current.end(), [&](const auto& e) { return e.first == roomId; });
    if (found == current.end() || serverMessages.empty()) return;
    std::unordered_map<std::string, const Message*> byId;
    for (const Message& m : serverMessages) byId[m.id] = &m;
    std::vector<Message> kept;
    for (const Message& m : found->second) {
        auto copy = byId.find(m.id);
        // The local photo stays on screen until the server's copy has one.
        const bool delivered = copy != byId.end() && (!m.photo || copy->second->photo);
        if (!delivered) kept.push_back(m);
    }
    if (kept.size() == found->second.size()) return;
    PendingSends next = current;
    auto it = roomEntry(next, roomId);
    if (kept.empty())
        next.erase(it);
    else
        it->second = std::move(kept);
    setState(std::move(next));
}

const platform::NotifierProvider<PendingMessages> pendingMessagesProvider("pendingMessagesProvider",
                                                                          platform::Lifetime::kept);

std::vector<Message> pendingMessagesOf(const PendingSends& all, const std::string& roomId) {
    for (const auto& [room, list] : all)
        if (room == roomId) return list;
    return {};
}

const platform::ProviderFamily<std::vector<Message>, std::string> chatPendingMessagesProvider(
    "chatPendingMessagesProvider",
    [](platform::Ref ref, std::string roomId) { return pendingMessagesOf(ref.watch(pendingMessagesProvider), roomId); });

void settlePendingSendsLater(const platform::Ref& ref, std::string roomId, const std::vector<Message>& serverMessages) {
    platform::ProviderContainer* container = &ref.container();
    platform::Ref from = ref;
    platform::EventLoop::current().post([container, from, roomId, serverMessages] {
        // Nothing of an ended session reaches the next one's sends.
        if (!from.mounted()) return;
        if (!platform::exists(*container, pendingMessagesProvider)) return;
        platform::notifier(*container, pendingMessagesProvider)->removeDelivered(roomId, serverMessages);
    });
}

Future<bool> sendPendingMessage(platform::ProviderContainer& container, Message message) {
    auto pending = platform::notifier(container, pendingMessagesProvider);
    const std::string roomId = message.chatId;
    pending->addPendingMessage(roomId, message);
    try {
        auto repository = platform::read(container, chatRepositoryProvider);
        auto creating = repository->createMessageDetailed(message);
        auto created = co_await std::move(creating);
        // The member who sent it has gone: nothing of it reaches the next.
        if (!pending->mounted()) co_return created.success;
        if (created.success) {
            platform::notifier(container, chatControllerProvider)
                ->updateLastMessage(message.copyWith({.status = MessageStatus::sent}));
            platform::invalidate(container, unifiedChatCompositeProvider(roomId));
            co_return true;
        }
    } catch (...) {
    }
    if (pending->mounted()) pending->markMessageFailed(roomId, message.id);
    co_return false;
}

Future<bool> MessageRetry::retry(std::string roomId, Message message) {
    platform::Ref ref = this->ref();
    std::shared_ptr<PendingMessages> pending;
    try {
        pending = ref.notifier(pendingMessagesProvider);
        pending->markMessageSending(roomId, message.id);
        const Message copy = message.copyWith({.status = MessageStatus::sent});
        auto repository = ref.read(chatRepositoryProvider);
        auto creating = repository->createMessage(copy);
        auto stored = co_await std::move(creating);
        if (stored && pending->mounted()) {
            if (auto controller = ref.notifier(chatControllerProvider)) controller->updateLastMessage(copy);
            ref.invalidate(unifiedChatCompositeProvider(roomId));
            co_return true;
        }
    } catch (...) {
    }
    if (pending && pending->mounted()) pending->markMessageFailed(roomId, message.id);
    co_return false;
}

const platform::NotifierProvider<MessageRetry> messageRetryProvider("messageRetryProvider", platform::Lifetime::kept);

Future<void> MessagesActionsController::deleteMessage(std::string roomId, std::string messageId) {
    auto self = shared_from_this();
    platform::Ref ref = this->ref();
    platform::ProviderContainer* container = &ref.container();
    self->setState(platform::AsyncValue<std::monostate>::loading());
    std::exception_ptr failure;
    try {
        // The session's own sends: while they live, the session the
        // deletion began in does, even after the bubble went.
        auto session = ref.notifier(pendingMessagesProvider);
        auto repository = ref.read(chatRepositoryProvider);
        auto deleting = repository->deleteMessage(messageId);
        auto deleted = co_await std::move(deleting);
        if (session->mounted()) {
            if (deleted) {
                if (platform::exists(*container, chatOlderMessagesProvider(roomId)))
                    platform::notifier(*container, chatOlderMessagesProvider(roomId))->remove(messageId);
                // A deleted message must not come back from the live tail or
                // as a pending send.
                if (platform::exists(*container, chatMessageUpdatesProvider))
                    platform::notifier(*container, chatMessageUpdatesProvider)->remove(roomId, messageId);
                session->removePendingMessage(roomId, messageId);
            }
            platform::invalidate(*container, unifiedChatCompositeProvider(roomId));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self->mounted()) co_return;
    if (failure)
        self->setState(platform::AsyncValue<std::monostate>::error(failure));
    else
        self->setValue({});
}

const platform::AsyncNotifierProvider<MessagesActionsController> messagesActionsControllerProvider(
    "messagesActionsControllerProvider");

}  // namespace quorvane
