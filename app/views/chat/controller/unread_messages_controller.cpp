#include "app/views/chat/controller/unread_messages_controller.h"

#include <algorithm>
#include <atomic>
#include <deque>

#include "app/providers/user/current_uid_provider.h"
#include "app/repositories/unread_messages/unread_messages_repository.h"
#include "app/repositories/unread_messages/unread_messages_repository_provider.h"
#include "app/views/chat/controller/chat_controller.h"
#include "app/views/chat/controller/unified_message_polling_controller.h"
#include "platform/async/event_loop.h"
#include "platform/http/vexo_exception.h"
#include "platform/state/providers.h"

namespace quorvane {

using platform::Future;

namespace {

std::atomic<bool> gBatchedCountsUnavailable{false};

bool sameRooms(const std::vector<Chat>& a, const std::vector<Chat>& b) { return a == b; }

// Per-room reads with at most `limit` on the wire; a failed read gives none.
Future<std::map<std::string, std::int64_t>> readRoomCounts(std::shared_ptr<UnreadMessagesRepository> repository,
                                                           std::vector<std::string> rooms, std::string userId,
                                                           std::size_t limit) {
    struct Run {
        std::deque<std::string> queue;
        std::map<std::string, std::int64_t> found;
        std::size_t running = 0;
        platform::Promise<std::map<std::string, std::int64_t>> done;
        std::shared_ptr<UnreadMessagesRepository> repository;
        std::string userId;
        std::size_t limit = 1;
        bool finished = false;
    };
    auto run = std::make_shared<Run>();
    run->queue.assign(rooms.begin(), rooms.end());
    run->repository = std::move(repository);
    run->userId = std::move(userId);
    run->limit = std::max<std::size_t>(1, limit);
    auto startNext = std::make_shared<std::function<void()>>();
    std::weak_ptr<std::function<void()>> weakNext = startNext;
    *startNext = [run, weakNext]() {
        while (run->running < run->limit && !run->queue.empty()) {
            const std::string room = run->queue.front();
            run->queue.pop_front();
            ++run->running;
            auto reading = run->repository->getChatUnreadCount(room, run->userId);
            auto next = weakNext.lock();
            reading.onResult([run, room, next](const std::int64_t* v, std::exception_ptr e) {
                --run->running;
                if (!e && v) run->found[room] = *v;
                if (next) (*next)();
            });
        }
        if (run->running == 0 && run->queue.empty() && !run->finished) {
            run->finished = true;
            run->done.setValue(run->found);
        }
    };
    (*startNext)();
    auto out = run->done.future();
    auto waited = co_await std::move(out);
    startNext.reset();
    co_return waited;
}

}  // namespace

UnreadMessagesState UnreadMessagesState::copyWith(Changes c) const {
    UnreadMessagesState s = *this;
    if (c.totalUnread) s.totalUnread = *c.totalUnread;
    if (c.chatUnreadCounts) s.chatUnreadCounts = std::move(*c.chatUnreadCounts);
    s.error = std::move(c.error);
    return s;
}

std::int64_t UnreadMessagesState::getChatUnreadCount(const std::string& chatId) const {
    auto it = chatUnreadCounts.find(chatId);
    return it == chatUnreadCounts.end() ? 0 : it->second;
}

bool UnreadMessagesController::batchedCountsUnavailable() { return gBatchedCountsUnavailable.load(); }
void UnreadMessagesController::resetBatchedCountsUnavailableForTesting() { gBatchedCountsUnavailable = false; }

std::optional<std::string> UnreadMessagesController::currentUserId() const {
    if (!mounted()) return std::nullopt;
    try {
        const auto uid = platform::read(ref().container(), currentUIDAsyncProvider);
        if (const std::string* id = uid.valueOrNull(); id && !id->empty()) return *id;
    } catch (...) {
    }
    return std::nullopt;
}

std::optional<std::string> UnreadMessagesController::activeChat() const {
    platform::ProviderContainer& container = ref().container();
    if (!platform::exists(container, unifiedMessagePollingControllerProvider)) return std::nullopt;
    return platform::notifier(container, unifiedMessagePollingControllerProvider)->activeChatId();
}

UnreadMessagesState UnreadMessagesController::build() {
    std::weak_ptr<UnreadMessagesController> weak = weak_from_this();
    ref().listen(chatListProvider, [weak](const std::vector<Chat>* previous, const std::vector<Chat>& next) {
        auto self = weak.lock();
        if (!self || !self->mounted() || !previous || sameRooms(*previous, next)) return;
        auto batched = self->loadAllCountsBatched();
        batched
            .onResult([weak](const bool* handled, std::exception_ptr) {
                auto me = weak.lock();
                if (!me || !me->mounted() || !handled || *handled) return;
                me->refreshVisibleChatCounts().ignore();
            });
    });
    platform::EventLoop::current().addPostFrameCallback([weak] {
        auto self = weak.lock();
        if (self && self->mounted()) self->loadTotalUnreadCount().ignore();
    });
    return {};
}

Future<bool> UnreadMessagesController::loadAllCountsBatched() {
    if (gBatchedCountsUnavailable) co_return false;
    auto self = shared_from_this();
    const auto userId = currentUserId();
    if (!userId) co_return true;
    const std::uint64_t generation = countsGeneration_;
    try {
        auto repository = platform::read(ref().container(), unreadMessagesRepositoryProvider);
        auto reading = repository->getAllUnreadCounts();
        auto answer = co_await std::move(reading);
        if (!self->mounted()) co_return true;
        if (!answer) {
            gBatchedCountsUnavailable = true;
            co_return false;
        }
        if (self->countsGeneration_ != generation) co_return true;
        std::map<std::string, std::int64_t> counts = state().chatUnreadCounts;
        for (const Chat& c : platform::read(ref().container(), chatListProvider)) {
            auto it = answer->byChat.find(c.id);
            counts[c.id] = it == answer->byChat.end() ? 0 : it->second;
        }
        for (const auto& [id, n] : answer->byChat) counts[id] = n;
        if (auto active = activeChat()) counts[*active] = 0;
        setState(state().copyWith({.totalUnread = std::max<std::int64_t>(0, answer->total),
                                   .chatUnreadCounts = std::move(counts)}));
        co_return true;
    } catch (const platform::VexoException&) {
        // The request failed: no fallback for this poll.
        co_return true;
    } catch (...) {
        co_return false;
    }
}

Future<void> UnreadMessagesController::pollForUnreadMessageUpdates() {
    auto self = shared_from_this();
    try {
        if (!currentUserId()) co_return;
        auto batched = self->loadAllCountsBatched();
        const bool handled = co_await std::move(batched);
        if (handled || !self->mounted()) co_return;
        auto total = self->loadTotalUnreadCount();
        co_await std::move(total);
        if (!self->mounted()) co_return;
        auto rooms = self->refreshVisibleChatCounts();
        co_await std::move(rooms);
    } catch (...) {
    }
}

Future<void> UnreadMessagesController::loadTotalUnreadCount() {
    auto self = shared_from_this();
    const auto userId = currentUserId();
    if (!userId) co_return;
    const std::uint64_t generation = countsGeneration_;
    std::string failure;
    try {
        auto repository = platform::read(ref().container(), unreadMessagesRepositoryProvider);
        auto reading = repository->getTotalUnreadCount(*userId);
        const std::int64_t total = co_await std::move(reading);
        if (!self->mounted() || self->countsGeneration_ != generation) co_return;
        setState(state().copyWith({.totalUnread = std::max<std::int64_t>(0, total)}));
        co_return;
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "unknown error";
    }
    if (self->mounted()) setState(state().copyWith({.error = "Failed to load unread count: " + failure}));
}

Future<void> UnreadMessagesController::refreshVisibleChatCounts() {
    auto self = shared_from_this();
    try {
        const auto userId = currentUserId();
        if (!userId) co_return;
        const std::vector<Chat> rooms = platform::read(ref().container(), chatListProvider);
        if (rooms.empty()) co_return;
        const std::uint64_t generation = countsGeneration_;
        std::map<std::string, std::int64_t> counts = state().chatUnreadCounts;
        const auto active = activeChat();
        bool changed = false;
        std::vector<std::string> toRead;
        for (const Chat& c : rooms)
            if (c.id != active) toRead.push_back(c.id);
        if (active) {
            auto it = counts.find(*active);
            if (it == counts.end() || it->second != 0) {
                counts[*active] = 0;
                changed = true;
            }
        }
        auto repository = platform::read(ref().container(), unreadMessagesRepositoryProvider);
        auto reading = readRoomCounts(repository, toRead, *userId, kFallbackReadsInFlight);
        auto found = co_await std::move(reading);
        if (!self->mounted() || self->countsGeneration_ != generation) co_return;
        for (const auto& [id, n] : found) {
            auto it = counts.find(id);
            if ((it == counts.end() ? 0 : it->second) != n) {
                counts[id] = n;
                changed = true;
            }
        }
        if (changed) setState(state().copyWith({.chatUnreadCounts = std::move(counts)}));
    } catch (...) {
    }
}

Future<bool> UnreadMessagesController::markChatAsRead(std::string chatId) {
    auto self = shared_from_this();
    const auto userId = currentUserId();
    if (!userId) co_return false;
    try {
        auto repository = platform::read(ref().container(), unreadMessagesRepositoryProvider);
        auto marking = repository->markChatAsRead(chatId, *userId);
        const bool confirmed = co_await std::move(marking);
        if (confirmed && self->mounted()) {
            std::map<std::string, std::int64_t> counts = state().chatUnreadCounts;
            const std::int64_t previous = state().getChatUnreadCount(chatId);
            counts[chatId] = 0;
            setState(state().copyWith({.totalUnread = std::max<std::int64_t>(0, state().totalUnread - previous),
                                       .chatUnreadCounts = std::move(counts)}));
        }
        co_return confirmed;
    } catch (...) {
    }
    co_return false;
}

void UnreadMessagesController::applyRealtimeCounts(const std::vector<std::string>& removedChatIds,
                                                   const std::map<std::string, std::int64_t>& rooms, bool snapshot,
                                                   std::int64_t total) {
    if (!mounted()) return;
    ++countsGeneration_;
    std::map<std::string, std::int64_t> counts = snapshot ? std::map<std::string, std::int64_t>{} : state().chatUnreadCounts;
    for (const auto& [id, n] : rooms) counts[id] = n;
    for (const auto& id : removedChatIds) counts.erase(id);
    if (auto active = activeChat(); active && counts.count(*active)) counts[*active] = 0;
    setState(state().copyWith({.totalUnread = std::max<std::int64_t>(0, total), .chatUnreadCounts = std::move(counts)}));
}

const platform::NotifierProvider<UnreadMessagesController> unreadMessagesControllerProvider(
    "unreadMessagesControllerProvider");

const platform::Provider<int> unreadTotalOfControllerProvider("unreadTotalOfControllerProvider", [](platform::Ref ref) {
    return static_cast<int>(ref.watch(unreadMessagesControllerProvider.select(
        [](const UnreadMessagesState& s) { return s.totalUnread; })));
});

}  // namespace quorvane
