#include "app/services/realtime/realtime_event_sink.h"

#include <algorithm>

#include "app/services/realtime/realtime_chat_typing.h"
#include "app/services/grpc/contract/realtime_frames.h"
#include "platform/async/best_effort.h"
#include "platform/state/providers.h"

namespace quorvane {

using vorn::v1::StreamChatEventsResponse;
using vorn::v1::StreamFeedEventsResponse;
using vorn::v1::StreamNotificationsResponse;
using vorn::v1::StreamUnreadCountsResponse;

RealtimeChatRefresh::~RealtimeChatRefresh() = default;

RealtimeEventSink::~RealtimeEventSink() {
    lifetime_.end();
    cancelPending();
}

void RealtimeEventSink::onFrame(const RealtimeFrame& frame) {
    std::visit(
        [this](const auto& m) {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, StreamChatEventsResponse>)
                onChat(m);
            else if constexpr (std::is_same_v<M, StreamUnreadCountsResponse>)
                onUnread(m);
            else if constexpr (std::is_same_v<M, StreamNotificationsResponse>)
                onNotifications(m);
            else
                onFeed(m);
        },
        frame.message);
}

void RealtimeEventSink::pollMessages() {
    if (o_.gate) o_.gate->pollNow(SimplifiedPollingContext::messages).ignore();
}

void RealtimeEventSink::onChat(const StreamChatEventsResponse& r) {
    using F = StreamChatEventsResponse::FrameCase;
    switch (r.frame_case()) {
        case F::kSnapshot:
        case F::kMessagesRead:
        case F::kRoomJoined:
        case F::kRoomLeft:
        case F::kRoomUpdated: pollMessages(); return;
        case F::kMessageCreated:
            // The author has stopped typing.
            if (o_.onTyping) o_.onTyping({r.message_created().chat_id(), r.message_created().creator_id(), false, {}});
            onChatMessage(r.message_created().chat_id());
            return;
        case F::kMessageEdited: onChatMessage(r.message_edited().chat_id()); return;
        case F::kMessageDeleted: onChatMessage(r.message_deleted().chat_id()); return;
        case F::kTyping: {
            std::optional<platform::WallTime> expires;
            if (r.typing().has_expires_at()) {
                const auto& ts = r.typing().expires_at();
                expires = platform::WallTime(std::chrono::seconds(ts.seconds()) +
                                             std::chrono::microseconds(ts.nanos() / 1000));
            }
            if (o_.onTyping) o_.onTyping({r.typing().chat_id(), r.typing().user_id(), r.typing().typing(), expires});
            return;
        }
        default: return;
    }
}

void RealtimeEventSink::onChatMessage(const std::string& chatId) {
    if (chatId.empty()) {
        pollMessages();
        return;
    }
    const std::optional<std::string> active = o_.chatRefresh ? o_.chatRefresh->activeChatId() : std::nullopt;
    auto alive = lifetime_.token();
    platform::EventLoop& loop = platform::EventLoop::current();
    if (active && *active == chatId) {
        if (std::find(pendingActive_.begin(), pendingActive_.end(), chatId) == pendingActive_.end())
            pendingActive_.push_back(chatId);
        if (!activeTimer_.isActive())
            activeTimer_ = loop.postDelayed(o_.activeDelay, [this, alive] {
                if (alive) flushActive();
            });
    } else {
        listNeedsUnread_ = true;
    }
    if (!listTimer_.isActive())
        listTimer_ = loop.postDelayed(o_.listDelay, [this, alive] {
            if (alive) flushList();
        });
}

void RealtimeEventSink::flushActive() {
    activeTimer_ = {};
    std::vector<std::string> ids = std::move(pendingActive_);
    pendingActive_.clear();
    if (!o_.chatRefresh) return;
    for (const std::string& id : ids) {
        // Asked again: the room may have closed meanwhile.
        const std::optional<std::string> active = o_.chatRefresh->activeChatId();
        if (!active || *active != id) continue;
        platform::bestEffort("realtime open room refresh", [&] { o_.chatRefresh->refreshActiveChat(id).ignore(); });
    }
}

void RealtimeEventSink::flushList() {
    listTimer_ = {};
    const bool unread = listNeedsUnread_;
    listNeedsUnread_ = false;
    if (!o_.chatRefresh) return;
    platform::bestEffort("realtime room list refresh", [&] { o_.chatRefresh->refreshChatList(unread).ignore(); });
}

void RealtimeEventSink::onUnread(const StreamUnreadCountsResponse& r) {
    const vorn::v1::ChatUnreadCounts* counts = nullptr;
    if (r.has_snapshot()) counts = &r.snapshot();
    if (r.has_update()) counts = &r.update();
    if (!counts) return;
    RealtimeUnreadCounts pushed;
    pushed.total = counts->total();
    pushed.rooms = unreadCountsByRoom(*counts);
    pushed.removedChatIds.assign(counts->removed_chat_ids().begin(), counts->removed_chat_ids().end());
    pushed.snapshot = r.has_snapshot();
    if (o_.onUnread) o_.onUnread(pushed);
}

void RealtimeEventSink::onNotifications(const StreamNotificationsResponse& r) {
    using F = StreamNotificationsResponse::FrameCase;
    switch (r.frame_case()) {
        case F::kSnapshot:
        case F::kCreated:
        case F::kRead:
        case F::kDeleted:
            if (o_.gate) o_.gate->pollNow(SimplifiedPollingContext::notifications).ignore();
            if (o_.onNotifications) o_.onNotifications();
            return;
        default: return;
    }
}

void RealtimeEventSink::onFeed(const StreamFeedEventsResponse& r) {
    if (r.has_snapshot()) {
        std::vector<std::string> changed;
        for (const auto& space : r.snapshot().spaces()) {
            if (space.space_id().empty()) continue;
            std::optional<std::string> head;
            if (space.has_last_postable_id()) head = space.last_postable_id();
            auto known = spaceHeads_.find(space.space_id());
            if (known == spaceHeads_.end() || known->second != head) changed.push_back(space.space_id());
            spaceHeads_[space.space_id()] = head;
        }
        if (!changed.empty() && o_.onFeed) o_.onFeed(changed);
    } else if (r.has_postable_created()) {
        spaceHeads_[r.postable_created().space_id()] = r.postable_created().postable_id();
        if (o_.onFeed) o_.onFeed({r.postable_created().space_id()});
    } else if (r.has_postable_removed()) {
        if (o_.onFeed) o_.onFeed({r.postable_removed().space_id()});
    }
}

void RealtimeEventSink::reset() {
    spaceHeads_.clear();
    cancelPending();
}

void RealtimeEventSink::dispose() { cancelPending(); }

void RealtimeEventSink::cancelPending() {
    activeTimer_.cancel();
    listTimer_.cancel();
    activeTimer_ = {};
    listTimer_ = {};
    pendingActive_.clear();
    listNeedsUnread_ = false;
}

namespace {

class NoChatRefresh final : public RealtimeChatRefresh {
public:
    std::optional<std::string> activeChatId() override { return std::nullopt; }
    platform::Future<void> refreshActiveChat(const std::string&) override { return platform::makeReadyFuture(); }
    platform::Future<void> refreshChatList(bool) override { return platform::makeReadyFuture(); }
};

}  // namespace

const platform::Provider<std::shared_ptr<RealtimeChatRefresh>> realtimeChatRefreshProvider(
    "realtimeChatRefreshProvider",
    [](platform::Ref) -> std::shared_ptr<RealtimeChatRefresh> { return std::make_shared<NoChatRefresh>(); },
    platform::Lifetime::kept);

const platform::Provider<std::function<void(const RealtimeUnreadCounts&)>> realtimeUnreadCountsSinkProvider(
    "realtimeUnreadCountsSinkProvider",
    [](platform::Ref) { return std::function<void(const RealtimeUnreadCounts&)>([](const RealtimeUnreadCounts&) {}); },
    platform::Lifetime::kept);

const platform::Provider<std::function<void()>> realtimeNotificationsChangedProvider(
    "realtimeNotificationsChangedProvider", [](platform::Ref) { return std::function<void()>([] {}); },
    platform::Lifetime::kept);

const platform::Provider<std::function<void(const std::vector<std::string>&)>> realtimeSpaceFeedsChangedProvider(
    "realtimeSpaceFeedsChangedProvider",
    [](platform::Ref) {
        return std::function<void(const std::vector<std::string>&)>([](const std::vector<std::string>&) {});
    },
    platform::Lifetime::kept);

const platform::Provider<std::optional<std::string>> realtimeActiveChatIdProvider(
    "realtimeActiveChatIdProvider", [](platform::Ref) { return std::optional<std::string>(); });

const platform::Provider<std::shared_ptr<RealtimeEventSink>> realtimeEventSinkProvider(
    "realtimeEventSinkProvider",
    [](platform::Ref ref) {
        RealtimeEventSink::Options o;
        o.gate = ref.watch(realtimePollingGateProvider);
        o.chatRefresh = ref.read(realtimeChatRefreshProvider);
        platform::ProviderContainer* container = &ref.container();
        o.onUnread = [container](const RealtimeUnreadCounts& counts) {
            platform::read(*container, realtimeUnreadCountsSinkProvider)(counts);
        };
        o.onNotifications = [container] { platform::read(*container, realtimeNotificationsChangedProvider)(); };
        o.onFeed = [container](const std::vector<std::string>& ids) {
            // Each distinct space once.
            std::vector<std::string> distinct;
            for (const std::string& id : ids)
                if (!id.empty() && std::find(distinct.begin(), distinct.end(), id) == distinct.end())
                    distinct.push_back(id);
            if (!distinct.empty()) platform::read(*container, realtimeSpaceFeedsChangedProvider)(distinct);
        };
        o.onTyping = [container](const RealtimeTypingNotice& n) {
            platform::notifier(*container, realtimeChatTypingProvider)->apply(n.chatId, n.userId, n.typing, n.expiresAt);
        };
        auto sink = std::make_shared<RealtimeEventSink>(std::move(o));
        ref.onDispose([sink] { sink->dispose(); });
        return sink;
    },
    platform::Lifetime::kept);

}  // namespace quorvane
