#include "app/views/chat/controller/unified_message_polling_controller.h"

#include "app/repositories/chat/chat_repository_provider.h"
#include "app/repositories/gallery/gallery_repository_provider.h"
#include "app/services/polling/simplified_polling_service.h"
#include "app/views/chat/controller/chat_controller.h"
#include "app/views/chat/controller/unread_messages_controller.h"
#include "app/views/chat/providers/chat_composite_providers.h"
#include "app/views/chat/providers/message_order.h"
#include "platform/async/event_loop.h"
#include "platform/state/providers.h"

namespace quorvane {

using platform::Future;

UnifiedMessagePollingState UnifiedMessagePollingState::copyWith(Changes c) const {
    UnifiedMessagePollingState s = *this;
    if (c.isPolling) s.isPolling = *c.isPolling;
    if (c.lastPollTime) s.lastPollTime = *c.lastPollTime;
    if (c.failureCount) s.failureCount = *c.failureCount;
    return s;
}

UnifiedMessagePollingState UnifiedMessagePollingController::build() {
    pollingService_ = ref().read(simplifiedPollingServiceProvider);
    std::weak_ptr<UnifiedMessagePollingController> weak = weak_from_this();
    auto service = pollingService_;
    ref().onDispose([service, weak] {
        auto self = weak.lock();
        if (self)
            self->stopPolling();
        else if (service)
            service->unregisterPolling(SimplifiedPollingContext::messages);
    });
    return {};
}

void UnifiedMessagePollingController::stopPolling() {
    if (pollingService_) pollingService_->unregisterPolling(SimplifiedPollingContext::messages);
}

void UnifiedMessagePollingController::startPolling() {
    if (state().isPolling || !pollingService_) return;
    std::weak_ptr<UnifiedMessagePollingController> weak = weak_from_this();
    pollingService_->registerPolling(
        [weak]() -> Future<void> {
            auto self = weak.lock();
            if (!self || !self->mounted()) return platform::makeReadyFuture();
            return self->performUnifiedPoll();
        },
        SimplifiedPollingContext::messages);
    setState(state().copyWith({.isPolling = true}));
}

void UnifiedMessagePollingController::setActiveChat(std::optional<std::string> chatId) {
    if (state().activeChatId == chatId) return;
    UnifiedMessagePollingState next = state();
    next.activeChatId = std::move(chatId);
    setState(std::move(next));
}

std::optional<std::string> UnifiedMessagePollingController::activeChatId() const {
    if (!mounted()) return std::nullopt;
    return state().activeChatId;
}

Future<void> UnifiedMessagePollingController::performUnifiedPoll() {
    // A tick meeting a running poll adds nothing to it.
    if (poll_.inFlight()) return platform::makeReadyFuture();
    auto self = shared_from_this();
    return poll_.run([self] { return self->runPoll(); });
}

Future<void> UnifiedMessagePollingController::runPoll() {
    auto self = shared_from_this();
    platform::Ref ref = this->ref();
    try {
        const std::optional<std::string> active = self->state().activeChatId;
        auto chats = ref.notifier(chatControllerProvider);
        auto listing = chats->pollForChatListUpdates();
        co_await std::move(listing);
        if (!self->mounted()) co_return;
        auto unread = ref.notifier(unreadMessagesControllerProvider);
        auto counting = unread->pollForUnreadMessageUpdates();
        co_await std::move(counting);
        if (!self->mounted()) co_return;
        if (active) {
            auto refreshing = self->refreshActiveChatMessages(*active, false);
            co_await std::move(refreshing);
        }
        if (!self->mounted()) co_return;
        const auto now = platform::DateTime::fromWallTime(platform::EventLoop::current().wallNow(), false);
        self->setState(self->state().copyWith({.lastPollTime = now, .failureCount = 0}));
    } catch (...) {
        if (self->mounted()) self->setState(self->state().copyWith({.failureCount = self->state().failureCount + 1}));
    }
}

bool UnifiedMessagePollingController::activeChatMayHaveNewMessages(const std::string& chatId,
                                                                   const std::set<std::string>& knownIds) const {
    const auto list = platform::read(ref().container(), chatControllerProvider);
    const ChatState* s = list.valueOrNull();
    if (!s) return true;
    for (const Chat& c : s->chats) {
        if (c.id != chatId) continue;
        if (!c.lastMessage) return true;
        return knownIds.count(c.lastMessage->id) == 0;
    }
    return true;
}

Future<void> UnifiedMessagePollingController::reloadComposite(std::string chatId) {
    platform::ProviderContainer& container = ref().container();
    platform::invalidate(container, unifiedChatCompositeProvider(chatId));
    auto reading = platform::readFuture(container, unifiedChatCompositeProvider(chatId));
    try {
        auto reloaded = co_await std::move(reading);
        (void)reloaded;
    } catch (...) {
        // The room shows its own error; the live tail is cleared all the same.
    }
}

Future<void> UnifiedMessagePollingController::refreshActiveChatMessages(std::string chatId, bool fromRealtime) {
    auto self = shared_from_this();
    if (refreshingActiveChat_) {
        if (fromRealtime) pendingRealtimeRefresh_ = true;
        co_return;
    }
    platform::ProviderContainer& container = ref().container();
    if (!platform::exists(container, unifiedChatCompositeProvider(chatId))) co_return;
    const auto composite = platform::read(container, unifiedChatCompositeProvider(chatId));
    const ChatComposite* page = composite.valueOrNull();
    if (!page) co_return;
    auto updates = platform::notifier(container, chatMessageUpdatesProvider);
    const std::vector<Message> tail = chatLiveMessages(updates->state(), chatId);
    std::set<std::string> known;
    for (const Message& m : page->messages) known.insert(m.id);
    for (const Message& m : tail) known.insert(m.id);
    if (!fromRealtime && !activeChatMayHaveNewMessages(chatId, known)) co_return;

    refreshingActiveChat_ = true;
    try {
        auto repository = platform::read(container, chatRepositoryProvider);
        auto photos = platform::read(container, galleryRepositoryProvider);
        auto filling = fillLiveTail(chatId, tail, page->messages, repository);
        auto fill = co_await std::move(filling);
        if (self->mounted()) {
            std::weak_ptr<UnifiedMessagePollingController> weak = self;
            auto applying = applyLiveTailFill(
                chatId, fill, photos,
                [weak, chatId]() -> Future<void> {
                    auto controller = weak.lock();
                    if (!controller || !controller->mounted()) return platform::makeReadyFuture();
                    return controller->reloadComposite(chatId);
                },
                updates);
            co_await std::move(applying);
            if (self->mounted() && !fill.resetRequired) settlePendingSendsLater(self->ref(), chatId, fill.messages);
        }
    } catch (...) {
        // The live tail keeps what it had.
    }
    refreshingActiveChat_ = false;
    if (pendingRealtimeRefresh_) {
        pendingRealtimeRefresh_ = false;
        if (self->mounted() && self->state().activeChatId == std::optional<std::string>(chatId)) {
            auto again = self->refreshActiveChatMessages(chatId, true);
            co_await std::move(again);
        }
    }
}

Future<void> UnifiedMessagePollingController::refreshChatListFromRealtime(bool includeUnread) {
    auto self = shared_from_this();
    // A running poll refreshes the list and the counts already.
    if (poll_.inFlight()) {
        auto joined = poll_.run([] { return platform::makeReadyFuture(); });
        co_await std::move(joined);
        co_return;
    }
    platform::Ref ref = this->ref();
    try {
        auto listing = ref.notifier(chatControllerProvider)->pollForChatListUpdates();
        co_await std::move(listing);
        if (includeUnread && self->mounted()) {
            auto counting = ref.notifier(unreadMessagesControllerProvider)->pollForUnreadMessageUpdates();
            co_await std::move(counting);
        }
    } catch (...) {
    }
}

Future<void> UnifiedMessagePollingController::refreshActiveChatFromRealtime(std::string chatId) {
    if (state().activeChatId != std::optional<std::string>(chatId)) return platform::makeReadyFuture();
    return refreshActiveChatMessages(std::move(chatId), true);
}

const platform::NotifierProvider<UnifiedMessagePollingController> unifiedMessagePollingControllerProvider(
    "unifiedMessagePollingControllerProvider", platform::Lifetime::kept);

}  // namespace quorvane
