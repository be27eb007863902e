#pragma once
// Who is typing in which room, each notice with its expiry; entries leave
// on their own 50 ms after they expire.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/event_loop.h"
#include "platform/async/lifetime.h"
#include "platform/state/notifier_provider.h"

namespace quorvane {

struct RealtimeTypist {
    std::string userId;
    platform::WallTime expiresAt;
    bool operator==(const RealtimeTypist&) const = default;
};
// Chat id to its typists in the order they were first recorded.
using RealtimeTypingState = std::map<std::string, std::vector<RealtimeTypist>>;

class RealtimeChatTyping : public platform::Notifier<RealtimeTypingState> {
public:
    static constexpr platform::Duration kDefaultExpiry = std::chrono::seconds(6);
    static constexpr platform::Duration kPruneSlack = std::chrono::milliseconds(50);

    ~RealtimeChatTyping() override;
    RealtimeTypingState build() override;
    void apply(const std::string& chatId, const std::string& userId, bool typing,
               std::optional<platform::WallTime> expiresAt);
    void clear();

private:
    void schedulePrune();
    void prune();
    platform::TimerHandle pruneTimer_;
    platform::WidgetLifetime lifetime_;
};

extern const platform::NotifierProvider<RealtimeChatTyping> realtimeChatTypingProvider;
// Always on: typing notices are asked for while a room is open.
extern const platform::Provider<bool> realtimeTypingEnabledProvider;
// The member ids typing in one room, first recorded first; empty without typists.
extern const platform::ProviderFamily<std::vector<std::string>, std::string> chatTypingUserIdsProvider;
std::vector<std::string> chatTypingUserIds(const RealtimeTypingState& state, const std::string& chatId);

}  // namespace quorvane
