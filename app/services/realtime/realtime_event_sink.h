#pragma once
// Turns the frames of the four streams into the refreshes the features
// know: chat rooms in short batches, pushed unread counts, typing notices,
// the notification count and the feeds of spaces with new posts.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/realtime/realtime_polling_gate.h"
#include "app/services/realtime/realtime_transport.h"
#include "platform/async/event_loop.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider_types.h"

namespace quorvane {

// The chat feature's refresh entry.
class RealtimeChatRefresh {
public:
    virtual ~RealtimeChatRefresh();
    virtual std::optional<std::string> activeChatId() = 0;
    virtual platform::Future<void> refreshActiveChat(const std::string& chatId) = 0;
    virtual platform::Future<void> refreshChatList(bool refreshUnread) = 0;
};

struct RealtimeUnreadCounts {
    int total = 0;
    std::map<std::string, int> rooms;
    std::vector<std::string> removedChatIds;
    bool snapshot = false;
};

struct RealtimeTypingNotice {
    std::string chatId;
    std::string userId;
    bool typing = false;
    std::optional<platform::WallTime> expiresAt;
};

class RealtimeEventSink {
public:
    struct Options {
        std::shared_ptr<RealtimeChatRefresh> chatRefresh;
        platform::Duration activeDelay = std::chrono::milliseconds(100);
        platform::Duration listDelay = std::chrono::milliseconds(300);
        std::shared_ptr<RealtimePollingGate> gate;
        std::function<void(const RealtimeUnreadCounts&)> onUnread;
        std::function<void(const RealtimeTypingNotice&)> onTyping;
        std::function<void()> onNotifications;
        std::function<void(const std::vector<std::string>&)> onFeed;
    };

    explicit RealtimeEventSink(Options options) : o_(std::move(options)) {}
    ~RealtimeEventSink();

    void onFrame(const RealtimeFrame& frame);
    void reset();
    void dispose();

private:
    void onChat(const vorn::v1::StreamChatEventsResponse& r);
    void onChatMessage(const std::string& chatId);
    void onUnread(const vorn::v1::StreamUnreadCountsResponse& r);
    void onNotifications(const vorn::v1::StreamNotificationsResponse& r);
    void onFeed(const vorn::v1::StreamFeedEventsResponse& r);
    void flushActive();
    void flushList();
    void cancelPending();
    void pollMessages();

    Options o_;
    std::map<std::string, std::optional<std::string>> spaceHeads_;
    std::vector<std::string> pendingActive_;
    platform::TimerHandle activeTimer_, listTimer_;
    bool listNeedsUnread_ = false;
    platform::WidgetLifetime lifetime_;
};

// The seams the features fill; until they do, the refreshes go nowhere.
// The chat feature's refresh entry (default: no room open, nothing refreshed).
extern const platform::Provider<std::shared_ptr<RealtimeChatRefresh>> realtimeChatRefreshProvider;
// Pushed unread counts for the chat feature's unread controller (default: dropped).
extern const platform::Provider<std::function<void(const RealtimeUnreadCounts&)>> realtimeUnreadCountsSinkProvider;
// The notification count to re-count (default: nothing).
extern const platform::Provider<std::function<void()>> realtimeNotificationsChangedProvider;
// Space feeds to invalidate (default: nothing).
extern const platform::Provider<std::function<void(const std::vector<std::string>&)>> realtimeSpaceFeedsChangedProvider;
// The open chat room, for typing notices (default: none).
extern const platform::Provider<std::optional<std::string>> realtimeActiveChatIdProvider;

// The sink over the gate and the seams above; kept alive.
extern const platform::Provider<std::shared_ptr<RealtimeEventSink>> realtimeEventSinkProvider;

}  // namespace quorvane
