#pragma once
// The one scheduler of the REST polls of chat and notifications: each
// context's interval follows the window state, the member's activity and the
// network; polling stops while hidden or offline; a context that keeps
// failing pauses and is tried again later.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/services/activity/user_activity_tracker.h"
#include "platform/async/event_loop.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/async/stream.h"
#include "platform/state/provider_types.h"
#include "platform/ui/connectivity.h"

namespace quorvane {

enum class SimplifiedPollingContext { messages, notifications };
const char* toString(SimplifiedPollingContext context);

// Best first; `none` is no connection at all.
enum class NetworkQuality { excellent, good, fair, none };
NetworkQuality networkQualityFor(const std::vector<platform::ConnectionKind>& kinds);

struct SimplifiedPollingConfig {
    int baseInterval = 30;
    int activeInterval = 10;
    int backgroundInterval = 300;
    int idleInterval = 60;
    bool enabled = true;
    int failureLimit = 5;

    static std::map<SimplifiedPollingContext, SimplifiedPollingConfig> defaults();
    // The disabled copy: same active and background intervals, base 30, idle 60.
    SimplifiedPollingConfig copyWith() const;
    // Whole seconds between polls.
    int getInterval(AppLifecycleState window, NetworkQuality network, UserActivityLevel activity) const;
    std::string toString() const;
    bool operator==(const SimplifiedPollingConfig&) const = default;
};

// What a feature can read of its context.
enum class SimplifiedPollingStatus {
    unregistered,
    running,  // registered; its timer runs unless suspended or suppressed
    pausedAfterFailures,  // failed five times in a row; tried again after a back-off
};

// The connection kinds, now and at each change.
class PollingConnectivitySource {
public:
    virtual ~PollingConnectivitySource();
    virtual platform::Future<std::vector<platform::ConnectionKind>> check() = 0;
    virtual platform::Stream<std::vector<platform::ConnectionKind>> changes() = 0;
};
// The platform's connectivity (GNetworkMonitor and NetworkManager).
std::shared_ptr<PollingConnectivitySource> platformConnectivitySource();

class SimplifiedPollingService {
public:
    using Callback = std::function<platform::Future<void>()>;

    // Waits after the first, second, third and later pauses of a failing context.
    static std::chrono::seconds failurePause(int pauses);

    SimplifiedPollingService(UserActivityTracker& tracker, std::shared_ptr<PollingConnectivitySource> connectivity);
    ~SimplifiedPollingService();
    SimplifiedPollingService(const SimplifiedPollingService&) = delete;
    SimplifiedPollingService& operator=(const SimplifiedPollingService&) = delete;

    void registerPolling(Callback callback, SimplifiedPollingContext context);
    void unregisterPolling(SimplifiedPollingContext context);
    platform::Future<void> pollNow(SimplifiedPollingContext context);
    void suppressPolling(SimplifiedPollingContext context);
    void releasePolling(SimplifiedPollingContext context, bool pollNow);
    // A new member: every paused context runs again at once.
    void onSessionChanged();
    void dispose();

    SimplifiedPollingStatus status(SimplifiedPollingContext context) const;
    int failureCount(SimplifiedPollingContext context) const;
    bool isSuspended() const;
    bool isSuppressed(SimplifiedPollingContext context) const { return suppressed_.count(context) > 0; }
    bool hasTimer(SimplifiedPollingContext context) const;
    NetworkQuality networkQuality() const { return network_; }
    // Seconds between polls of the context now.
    int currentInterval(SimplifiedPollingContext context) const;

private:
    void startPolling(SimplifiedPollingContext context);
    void cancelTimer(SimplifiedPollingContext context);
    void executePoll(SimplifiedPollingContext context);
    platform::Future<void> runCallback(SimplifiedPollingContext context);
    void finishPoll(SimplifiedPollingContext context, std::uint64_t pollId, bool failed);
    void pauseAfterFailures(SimplifiedPollingContext context);
    void retryAfterPause(SimplifiedPollingContext context);
    void resume(SimplifiedPollingContext context);
    bool pollable(SimplifiedPollingContext context) const;
    void applySuspensionState();
    void adjustAllPollingIntervals();
    void pollAllNow();
    void onWindowState(AppLifecycleState state);
    void onActivity(UserActivityLevel level);
    void updateNetworkQuality(const std::vector<platform::ConnectionKind>& kinds);

    struct InFlight {
        std::uint64_t id;
        platform::Promise<void> done;
    };

    UserActivityTracker* tracker_;
    std::shared_ptr<PollingConnectivitySource> connectivity_;
    std::map<SimplifiedPollingContext, SimplifiedPollingConfig> configs_;
    std::map<SimplifiedPollingContext, platform::TimerHandle> timers_;
    std::map<SimplifiedPollingContext, Callback> callbacks_;
    std::map<SimplifiedPollingContext, int> failures_;
    std::set<SimplifiedPollingContext> paused_;
    std::map<SimplifiedPollingContext, int> pauseCount_;
    std::map<SimplifiedPollingContext, platform::TimerHandle> pauseTimers_;
    std::set<SimplifiedPollingContext> suppressed_;
    std::map<SimplifiedPollingContext, InFlight> inFlight_;
    std::set<SimplifiedPollingContext> rerunRequested_;
    AppLifecycleState window_;
    UserActivityLevel activity_;
    NetworkQuality network_ = NetworkQuality::excellent;
    bool suspended_ = false;
    bool initialised_ = false;
    std::uint64_t nextPollId_ = 1;
    std::vector<platform::StreamSubscription> subscriptions_;
    // Outlives the service for callbacks still queued.
    platform::WidgetLifetime lifetime_;
};

// Where the service reads the connection kinds; the platform's by default.
extern const platform::Provider<std::shared_ptr<PollingConnectivitySource>> pollingConnectivitySourceProvider;
// The process's service, kept alive; its paused contexts run again at each
// change of session.
extern const platform::Provider<std::shared_ptr<SimplifiedPollingService>> simplifiedPollingServiceProvider;

}  // namespace quorvane
