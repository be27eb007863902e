#pragma once
// How many chat messages the member has not read, in total and per room:
// read at start, at every message poll and when the room list changes,
// replaced by pushed counts, and cleared for a room marked read. The open
// room always counts 0.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/future.h"
#include "platform/state/notifier_provider.h"

namespace quorvane {

struct UnreadMessagesState {
    std::int64_t totalUnread = 0;
    std::map<std::string, std::int64_t> chatUnreadCounts;
    std::optional<std::string> error;

    struct Changes {
        std::optional<std::int64_t> totalUnread;
        std::optional<std::map<std::string, std::int64_t>> chatUnreadCounts;
        std::optional<std::string> error;  // every copy without one clears it
    };
    UnreadMessagesState copyWith(Changes changes) const;
    std::int64_t getChatUnreadCount(const std::string& chatId) const;
    bool hasChatUnreadMessages(const std::string& chatId) const { return getChatUnreadCount(chatId) > 0; }
    bool operator==(const UnreadMessagesState&) const = default;
};

class UnreadMessagesController : public platform::Notifier<UnreadMessagesState>,
                                 public std::enable_shared_from_this<UnreadMessagesController> {
public:
    UnreadMessagesState build() override;

    platform::Future<void> loadTotalUnreadCount();
    // Never fails.
    platform::Future<void> pollForUnreadMessageUpdates();
    platform::Future<bool> markChatAsRead(std::string chatId);
    void applyRealtimeCounts(const std::vector<std::string>& removedChatIds,
                             const std::map<std::string, std::int64_t>& rooms, bool snapshot, std::int64_t total);

    // The most per-room reads the fallback has on the wire at once.
    static constexpr std::size_t kFallbackReadsInFlight = 6;
    // The process learnt that the server has no batch route.
    static bool batchedCountsUnavailable();
    static void resetBatchedCountsUnavailableForTesting();

private:
    platform::Future<bool> loadAllCountsBatched();
    platform::Future<void> refreshVisibleChatCounts();
    std::optional<std::string> currentUserId() const;
    std::optional<std::string> activeChat() const;

    std::uint64_t countsGeneration_ = 0;
};

extern const platform::NotifierProvider<UnreadMessagesController> unreadMessagesControllerProvider;
// The controller's total; what the navigation badge shows.
extern const platform::Provider<int> unreadTotalOfControllerProvider;

}  // namespace quorvane
