#pragma once
// The one owner of the realtime streams: four runners for the signed-in
// member, running in the foreground and stopped in the background, dropped
// with that member's cursors and derived state when the member changes.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/services/realtime/realtime_event_sink.h"
#include "app/services/realtime/realtime_polling_gate.h"
#include "app/services/realtime/realtime_stream_runner.h"
#include "platform/async/lifetime.h"
#include "platform/state/notifier_provider.h"

namespace platform {
class Preferences;
}

namespace quorvane {

struct RealtimeConnectionState {
    bool enabled = false;
    std::optional<std::string> userId;
    bool foreground = true;
    // In the order chatEvents, unreadCounts, notifications, feed.
    std::map<RealtimeRpc, RealtimeStreamStatus> streams;
    std::set<SimplifiedPollingContext> suppressed;

    static RealtimeConnectionState disabled() { return {}; }
    bool operator==(const RealtimeConnectionState&) const = default;
    // The member id itself is never printed.
    std::string toString() const;
};

// The source of the foreground state.
class RealtimeLifecycle {
public:
    virtual ~RealtimeLifecycle();
    virtual bool isForeground() const = 0;
    virtual platform::Stream<bool> foregroundChanges() const = 0;
};

// Foreground unless the tracker's window state is background, paused or detached.
class TrackerRealtimeLifecycle final : public RealtimeLifecycle {
public:
    explicit TrackerRealtimeLifecycle(UserActivityTracker& tracker) : tracker_(tracker) {}
    bool isForeground() const override;
    platform::Stream<bool> foregroundChanges() const override;

private:
    UserActivityTracker& tracker_;
};

class RealtimeConnectionManager : public platform::Notifier<RealtimeConnectionState> {
public:
    static constexpr platform::Duration kReleaseGrace = std::chrono::seconds(30);

    ~RealtimeConnectionManager() override;
    RealtimeConnectionState build() override;

    // Tests: the runner of a stream, or null.
    std::shared_ptr<RealtimeStreamRunner> runner(RealtimeRpc rpc) const;

private:
    void syncSession();
    void scheduleSessionSync();
    void createRunners(const std::string& userId);
    void applyLifecycle();
    void onForegroundChanged(bool foreground);
    void onActiveChatChanged(const std::optional<std::string>& chatId);
    void onRunnerStatus(RealtimeStreamRunner& runner);
    void onFrame(const RealtimeFrame& frame);
    void publish();
    void stopRunners();
    void teardown();
    void evaluatePolling();
    void release(SimplifiedPollingContext context, bool pollNow);
    void releaseAll();

    std::shared_ptr<RealtimeTransport> transport_;
    std::shared_ptr<platform::Preferences> prefs_;
    std::shared_ptr<RealtimeCursorStore> cursorStore_;
    std::shared_ptr<RealtimePollingGate> gate_;
    std::shared_ptr<RealtimeEventSink> sink_;
    RealtimeAuth auth_;
    std::function<void()> clearTyping_;
    std::map<RealtimeRpc, std::shared_ptr<RealtimeStreamRunner>> runners_;
    std::set<SimplifiedPollingContext> suppressed_;
    std::map<SimplifiedPollingContext, platform::TimerHandle> releaseTimers_;
    platform::StreamSubscription foregroundSub_;
    std::optional<std::uint64_t> sessionEndedListener_;
    std::optional<std::string> userId_;
    bool foreground_ = true;
    bool typingEnabled_ = false;
    bool chatOpen_ = false;
    bool disposed_ = false;
    // Renewed at every build and teardown: callbacks of an earlier build do nothing.
    platform::WidgetLifetime lifetime_;
};

extern const platform::NotifierProvider<RealtimeConnectionManager> realtimeConnectionManagerProvider;
extern const platform::Provider<std::shared_ptr<RealtimeLifecycle>> realtimeLifecycleProvider;

}  // namespace quorvane
