#include "app/services/realtime/realtime_chat_typing.h"

#include <algorithm>

#include "platform/state/providers.h"

namespace quorvane {

RealtimeChatTyping::~RealtimeChatTyping() { pruneTimer_.cancel(); }

RealtimeTypingState RealtimeChatTyping::build() {
    ref().onDispose([this] {
        lifetime_.end();
        pruneTimer_.cancel();
    });
    return {};
}

void RealtimeChatTyping::apply(const std::string& chatId, const std::string& userId, bool typing,
                               std::optional<platform::WallTime> expiresAt) {
    if (chatId.empty() || userId.empty()) return;
    const RealtimeTypingState& current = state();
    auto recorded = [&] {
        auto room = current.find(chatId);
        if (room == current.end()) return false;
        return std::any_of(room->second.begin(), room->second.end(),
                           [&](const RealtimeTypist& t) { return t.userId == userId; });
    };
    if (!typing && !recorded()) return;
    RealtimeTypingState next = current;
    auto& room = next[chatId];
    auto it = std::find_if(room.begin(), room.end(), [&](const RealtimeTypist& t) { return t.userId == userId; });
    if (typing) {
        const platform::WallTime until = expiresAt ? *expiresAt : platform::EventLoop::current().wallNow() + kDefaultExpiry;
        if (it == room.end())
            room.push_back({userId, until});
        else
            it->expiresAt = until;
    } else if (it != room.end()) {
        room.erase(it);
    }
    if (room.empty()) next.erase(chatId);
    setState(std::move(next));
    schedulePrune();
}

void RealtimeChatTyping::schedulePrune() {
    pruneTimer_.cancel();
    std::optional<platform::WallTime> earliest;
    for (const auto& [_, typists] : state())
        for (const RealtimeTypist& t : typists)
            if (!earliest || t.expiresAt < *earliest) earliest = t.expiresAt;
    if (!earliest) return;
    platform::EventLoop& loop = platform::EventLoop::current();
    const platform::Duration left = std::max(platform::Duration::zero(), *earliest - loop.wallNow());
    auto alive = lifetime_.token();
    pruneTimer_ = loop.postDelayed(left + kPruneSlack, [this, alive] {
        if (alive) prune();
    });
}

void RealtimeChatTyping::prune() {
    if (!mounted()) return;
    const platform::WallTime now = platform::EventLoop::current().wallNow();
    RealtimeTypingState next;
    for (const auto& [chat, typists] : state()) {
        std::vector<RealtimeTypist> kept;
        for (const RealtimeTypist& t : typists)
            if (t.expiresAt > now) kept.push_back(t);
        if (!kept.empty()) next.emplace(chat, std::move(kept));
    }
    setState(std::move(next));
    schedulePrune();
}

void RealtimeChatTyping::clear() {
    pruneTimer_.cancel();
    if (!state().empty()) setState({});
}

std::vector<std::string> chatTypingUserIds(const RealtimeTypingState& state, const std::string& chatId) {
    std::vector<std::string> ids;
    auto room = state.find(chatId);
    if (room == state.end()) return ids;
    for (const RealtimeTypist& t : room->second) ids.push_back(t.userId);
    return ids;
}

const platform::NotifierProvider<RealtimeChatTyping> realtimeChatTypingProvider("realtimeChatTypingProvider",
                                                                                 platform::Lifetime::kept);

const platform::Provider<bool> realtimeTypingEnabledProvider("realtimeTypingEnabledProvider",
                                                             [](platform::Ref) { return true; }, platform::Lifetime::kept);

const platform::ProviderFamily<std::vector<std::string>, std::string> chatTypingUserIdsProvider(
    "chatTypingUserIdsProvider", [](platform::Ref ref, std::string chatId) {
        return chatTypingUserIds(ref.watch(realtimeChatTypingProvider), chatId);
    });

}  // namespace quorvane
