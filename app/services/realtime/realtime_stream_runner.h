#pragma once
// One realtime stream of one signed-in member, kept open: silence detection,
// jittered back-off, one budgeted token refresh per healthy period and
// resume cursors. Also the cursor store and the shared refresh limiter.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/realtime/realtime_transport.h"
#include "app/api/realtime_auth.h"
#include "platform/async/event_loop.h"
#include "platform/async/future.h"
#include "platform/async/random.h"
#include "platform/async/stream.h"

namespace platform {
class Preferences;
}

namespace quorvane {

enum class RealtimeStreamStatus { idle, connecting, healthy, reconnecting, stopped, permissionDenied, authFailed };
const char* toString(RealtimeStreamStatus status);

struct RealtimeBackoff {
    platform::Duration base = std::chrono::seconds(1);
    platform::Duration max = std::chrono::seconds(60);
    std::function<double()> nextDouble;  // uniform in [0, 1)

    // A generator of its own, unseeded.
    static RealtimeBackoff withFreshRandom();
    // 1 s * 2^min(attempt, 16), at most 60 s, times a factor in [0.5, 1).
    platform::Duration delay(int attempt) const;
};

class RealtimeRefreshLimiter {
public:
    int maxRefreshes = 3;
    platform::Duration window = std::chrono::seconds(600);
    platform::Duration timeout = std::chrono::seconds(45);
    std::function<bool()> sharedRefreshRunning;
    std::function<platform::MonoTime()> clock;

    // The refresh in flight, a new one, or none when the budget is spent.
    std::optional<platform::Future<bool>> refresh(const std::function<platform::Future<bool>()>& callback);
    bool tryAcquire();

private:
    std::vector<platform::MonoTime> history_;
    std::optional<platform::Future<bool>> inFlight_;
    std::shared_ptr<int> generation_ = std::make_shared<int>(0);
};

class RealtimeCursorStore {
public:
    explicit RealtimeCursorStore(std::shared_ptr<platform::Preferences> prefs) : prefs_(std::move(prefs)) {}
    static std::string keyFor(const std::string& userId, RealtimeRpc rpc);
    std::optional<std::string> read(const std::string& userId, RealtimeRpc rpc) const;
    void write(const std::string& userId, RealtimeRpc rpc, const std::string& cursor);
    void clear(const std::string& userId, RealtimeRpc rpc);
    void clearUser(const std::string& userId);

private:
    std::shared_ptr<platform::Preferences> prefs_;
};

struct RealtimeCursorAccess {
    std::function<std::optional<std::string>(RealtimeRpc)> read;
    std::function<void(RealtimeRpc, const std::string&)> write;
    std::function<void(RealtimeRpc)> clear;

    static RealtimeCursorAccess forUser(std::shared_ptr<RealtimeCursorStore> store, std::string userId);
};

class RealtimeStreamRunner : public std::enable_shared_from_this<RealtimeStreamRunner> {
public:
    struct Options {
        RealtimeRpc rpc = RealtimeRpc::chatEvents;
        std::shared_ptr<RealtimeTransport> transport;
        RealtimeAuth auth;
        RealtimeCursorAccess cursors;
        std::function<void(const RealtimeFrame&)> onFrame;
        std::function<void(RealtimeStreamRunner&)> onStatus;
        std::function<bool()> includeTyping;  // none: false
        RealtimeBackoff backoff;
        std::shared_ptr<RealtimeRefreshLimiter> refreshLimiter;
        platform::Duration deadAfter = std::chrono::seconds(90);
        platform::Duration stableAfter = std::chrono::seconds(30);
    };

    static std::shared_ptr<RealtimeStreamRunner> create(Options options);
    ~RealtimeStreamRunner();

    void start();
    void stop();
    void restart();

    RealtimeRpc rpc() const { return o_.rpc; }
    RealtimeStreamStatus status() const { return status_; }
    int attempt() const { return attempt_; }
    int generation() const { return generation_; }

private:
    explicit RealtimeStreamRunner(Options options) : o_(std::move(options)) {}
    void connect();
    void handleFrame(int generation, const RealtimeFrame& frame);
    void onCallError(int generation, std::exception_ptr error);
    void onCallDone(int generation);
    void scheduleReconnect();
    void refreshAndReconnect(std::optional<std::string> rejected);
    void armDeadTimer(int generation);
    void markStable();
    void abandonCall();
    void setStatus(RealtimeStreamStatus status);
    std::weak_ptr<RealtimeStreamRunner> weak() { return weak_from_this(); }

    Options o_;
    RealtimeStreamStatus status_ = RealtimeStreamStatus::idle;
    int generation_ = 0;
    platform::StreamSubscription subscription_;
    platform::TimerHandle deadTimer_, reconnectTimer_, stableTimer_;
    int attempt_ = 0;
    int refreshAttempts_ = 0;
    std::optional<std::string> activeToken_;
};

}  // namespace quorvane
