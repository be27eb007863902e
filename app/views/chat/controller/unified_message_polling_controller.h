#pragma once
// The message poll: one callback under the polling context `messages` that
// refreshes the room list, then the unread counts, then the open room's
// newest messages when the list shows one it does not hold. It knows the
// open room (the active room) and takes the realtime layer's requests. One
// poll runs at a time: a tick meeting a running poll is skipped, and a
// realtime list refresh joins it.
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/async/combinators.h"
#include "platform/async/future.h"
#include "platform/state/notifier_provider.h"
#include "platform/time/date_time.h"

namespace quorvane {

class SimplifiedPollingService;

struct UnifiedMessagePollingState {
    bool isPolling = false;
    std::optional<std::string> activeChatId;
    std::optional<platform::DateTime> lastPollTime;
    int failureCount = 0;

    struct Changes {
        std::optional<bool> isPolling;
        std::optional<platform::DateTime> lastPollTime;
        std::optional<int> failureCount;
    };
    UnifiedMessagePollingState copyWith(Changes changes) const;
    bool operator==(const UnifiedMessagePollingState&) const = default;
};

class UnifiedMessagePollingController : public platform::Notifier<UnifiedMessagePollingState>,
                                        public std::enable_shared_from_this<UnifiedMessagePollingController> {
public:
    UnifiedMessagePollingState build() override;

    void startPolling();
    void setActiveChat(std::optional<std::string> chatId);
    std::optional<std::string> activeChatId() const;

    platform::Future<void> refreshChatListFromRealtime(bool includeUnread);
    platform::Future<void> refreshActiveChatFromRealtime(std::string chatId);

    // One poll, as the polling service runs it; never fails. Public for the
    // tests that drive polls by hand.
    platform::Future<void> performUnifiedPoll();

private:
    void stopPolling();
    platform::Future<void> runPoll();
    platform::Future<void> refreshActiveChatMessages(std::string chatId, bool fromRealtime);
    bool activeChatMayHaveNewMessages(const std::string& chatId, const std::set<std::string>& knownIds) const;
    platform::Future<void> reloadComposite(std::string chatId);

    std::shared_ptr<SimplifiedPollingService> pollingService_;
    bool refreshingActiveChat_ = false;
    bool pendingRealtimeRefresh_ = false;
    platform::SingleFlight<void> poll_;
};

// Kept for the session; the session's end disposes it, which unregisters
// the poll.
extern const platform::NotifierProvider<UnifiedMessagePollingController> unifiedMessagePollingControllerProvider;

}  // namespace quorvane
