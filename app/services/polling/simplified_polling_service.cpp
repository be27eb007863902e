#include "app/services/polling/simplified_polling_service.h"

#include <cmath>
#include <sstream>

#include "app/api/grpc_remote_flags.h"
#include <algorithm>

#include "platform/state/providers.h"

namespace quorvane {

using platform::ConnectionKind;

const char* toString(SimplifiedPollingContext context) {
    return context == SimplifiedPollingContext::messages ? "messages" : "notifications";
}

NetworkQuality networkQualityFor(const std::vector<ConnectionKind>& kinds) {
    auto has = [&](ConnectionKind k) { return std::find(kinds.begin(), kinds.end(), k) != kinds.end(); };
    if (has(ConnectionKind::ethernet) || has(ConnectionKind::wifi)) return NetworkQuality::excellent;
    if (has(ConnectionKind::mobile)) return NetworkQuality::good;
    if (has(ConnectionKind::bluetooth)) return NetworkQuality::fair;
    if (has(ConnectionKind::none)) return NetworkQuality::none;
    return NetworkQuality::fair;
}

std::map<SimplifiedPollingContext, SimplifiedPollingConfig> SimplifiedPollingConfig::defaults() {
    return {
        {SimplifiedPollingContext::messages, SimplifiedPollingConfig{30, 10, 300, 60, true, 5}},
        {SimplifiedPollingContext::notifications, SimplifiedPollingConfig{30, 15, 120, 60, true, 5}},
    };
}

SimplifiedPollingConfig SimplifiedPollingConfig::copyWith() const {
    return SimplifiedPollingConfig{30, activeInterval, backgroundInterval, 60, false, 5};
}

int SimplifiedPollingConfig::getInterval(AppLifecycleState window, NetworkQuality network,
                                         UserActivityLevel activity) const {
    int seconds = baseInterval;
    if (window == AppLifecycleState::inactive || window == AppLifecycleState::background ||
        window == AppLifecycleState::paused)
        seconds = backgroundInterval;
    else if (activity == UserActivityLevel::active)
        seconds = activeInterval;
    else if (activity == UserActivityLevel::idle)
        seconds = idleInterval;
    // A weak network stretches the interval by half, rounded half away from zero.
    if (network == NetworkQuality::fair) return static_cast<int>(std::lround(seconds * 1.5));
    return seconds;
}

std::string SimplifiedPollingConfig::toString() const {
    std::ostringstream out;
    out << "SimplifiedPollingConfig(base: " << baseInterval << ", active: " << activeInterval
        << ", bg: " << backgroundInterval << ", idle: " << idleInterval << ", enabled: " << (enabled ? "true" : "false")
        << ", failures: 0)";
    return out.str();
}

PollingConnectivitySource::~PollingConnectivitySource() = default;

namespace {

class PlatformConnectivitySource final : public PollingConnectivitySource {
public:
    platform::Future<std::vector<ConnectionKind>> check() override { return connectivity_.check(); }
    platform::Stream<std::vector<ConnectionKind>> changes() override { return connectivity_.changes(); }

private:
    platform::Connectivity connectivity_;
};

}  // namespace

std::shared_ptr<PollingConnectivitySource> platformConnectivitySource() {
    return std::make_shared<PlatformConnectivitySource>();
}

std::chrono::seconds SimplifiedPollingService::failurePause(int pauses) {
    using std::chrono::minutes;
    switch (pauses) {
        case 0:
        case 1: return minutes(1);
        case 2: return minutes(2);
        case 3: return minutes(4);
        default: return minutes(10);
    }
}

SimplifiedPollingService::SimplifiedPollingService(UserActivityTracker& tracker,
                                                   std::shared_ptr<PollingConnectivitySource> connectivity)
    : tracker_(&tracker), connectivity_(std::move(connectivity)) {
    window_ = tracker_->currentAppState();
    activity_ = tracker_->currentActivityLevel();
    configs_ = SimplifiedPollingConfig::defaults();
    auto alive = lifetime_.token();
    subscriptions_.push_back(tracker_->appLifecycleStream().listen([this, alive](AppLifecycleState s) {
        if (alive) onWindowState(s);
    }));
    subscriptions_.push_back(tracker_->userActivityStream().listen([this, alive](UserActivityLevel l) {
        if (alive) onActivity(l);
    }));
    if (connectivity_) {
        subscriptions_.push_back(connectivity_->changes().listen([this, alive](const std::vector<ConnectionKind>& k) {
            if (!alive) return;
            updateNetworkQuality(k);
            applySuspensionState();
            adjustAllPollingIntervals();
        }));
        // The first reading only sets the quality.
        auto first = connectivity_->check();
        first.onResult([this, alive](const std::vector<ConnectionKind>* kinds, std::exception_ptr) {
            if (alive && kinds) updateNetworkQuality(*kinds);
        });
    }
    initialised_ = true;
}

SimplifiedPollingService::~SimplifiedPollingService() { dispose(); }

void SimplifiedPollingService::dispose() {
    for (auto& [_, t] : timers_) t.cancel();
    for (auto& [_, t] : pauseTimers_) t.cancel();
    for (auto& s : subscriptions_) s.cancel();
    subscriptions_.clear();
    timers_.clear();
    pauseTimers_.clear();
    callbacks_.clear();
    failures_.clear();
    paused_.clear();
    pauseCount_.clear();
    suppressed_.clear();
    for (auto& [_, f] : inFlight_) f.done.setValue();
    inFlight_.clear();
    rerunRequested_.clear();
    configs_.clear();
    initialised_ = false;
}

bool SimplifiedPollingService::isSuspended() const {
    return window_ == AppLifecycleState::background || window_ == AppLifecycleState::paused ||
           window_ == AppLifecycleState::detached || network_ == NetworkQuality::none;
}

SimplifiedPollingStatus SimplifiedPollingService::status(SimplifiedPollingContext context) const {
    if (!callbacks_.count(context)) return SimplifiedPollingStatus::unregistered;
    return paused_.count(context) ? SimplifiedPollingStatus::pausedAfterFailures : SimplifiedPollingStatus::running;
}

int SimplifiedPollingService::failureCount(SimplifiedPollingContext context) const {
    auto it = failures_.find(context);
    return it == failures_.end() ? 0 : it->second;
}

bool SimplifiedPollingService::hasTimer(SimplifiedPollingContext context) const {
    auto it = timers_.find(context);
    return it != timers_.end() && it->second.isActive();
}

int SimplifiedPollingService::currentInterval(SimplifiedPollingContext context) const {
    auto it = configs_.find(context);
    if (it == configs_.end()) return 30;
    return it->second.getInterval(tracker_->currentAppState(), network_, tracker_->currentActivityLevel());
}

bool SimplifiedPollingService::pollable(SimplifiedPollingContext context) const {
    auto config = configs_.find(context);
    return callbacks_.count(context) && config != configs_.end() && config->second.enabled && !paused_.count(context);
}

void SimplifiedPollingService::registerPolling(Callback callback, SimplifiedPollingContext context) {
    callbacks_[context] = std::move(callback);
    failures_[context] = 0;
    resume(context);
    startPolling(context);
}

void SimplifiedPollingService::unregisterPolling(SimplifiedPollingContext context) {
    cancelTimer(context);
    callbacks_.erase(context);
    failures_.erase(context);
    resume(context);
}

void SimplifiedPollingService::resume(SimplifiedPollingContext context) {
    paused_.erase(context);
    pauseCount_.erase(context);
    auto timer = pauseTimers_.find(context);
    if (timer == pauseTimers_.end()) return;
    timer->second.cancel();
    pauseTimers_.erase(timer);
}

void SimplifiedPollingService::onSessionChanged() {
    std::vector<SimplifiedPollingContext> paused;
    for (SimplifiedPollingContext context : paused_) paused.push_back(context);
    for (SimplifiedPollingContext context : paused) {
        resume(context);
        failures_[context] = 0;
        startPolling(context);
    }
}

void SimplifiedPollingService::cancelTimer(SimplifiedPollingContext context) {
    auto it = timers_.find(context);
    if (it == timers_.end()) return;
    it->second.cancel();
    timers_.erase(it);
}

void SimplifiedPollingService::startPolling(SimplifiedPollingContext context) {
    if (!pollable(context)) return;
    cancelTimer(context);
    if (isSuspended() || suppressed_.count(context)) return;
    const auto interval = std::chrono::seconds(currentInterval(context));
    auto alive = lifetime_.token();
    timers_[context] = platform::EventLoop::current().postPeriodic(interval, [this, alive, context] {
        if (alive) executePoll(context);
    });
}

void SimplifiedPollingService::executePoll(SimplifiedPollingContext context) {
    if (!pollable(context)) return;
    if (!isSuspended() && !suppressed_.count(context))
        runCallback(context).ignore();
    else
        cancelTimer(context);
}

platform::Future<void> SimplifiedPollingService::runCallback(SimplifiedPollingContext context) {
    const std::uint64_t id = nextPollId_++;
    InFlight& entry = inFlight_[context] = InFlight{id, platform::Promise<void>()};
    platform::Future<void> done = entry.done.future();
    platform::Future<void> poll;
    try {
        poll = callbacks_.at(context)();
    } catch (...) {
        poll = platform::Future<void>::failed(std::current_exception());
    }
    auto alive = lifetime_.token();
    poll.onResult([this, alive, context, id](const std::monostate*, std::exception_ptr error) {
        if (alive) finishPoll(context, id, error != nullptr);
    });
    return done;
}

void SimplifiedPollingService::finishPoll(SimplifiedPollingContext context, std::uint64_t pollId, bool failed) {
    if (callbacks_.count(context)) {
        if (!failed) {
            failures_[context] = 0;
            pauseCount_.erase(context);
        } else if (++failures_[context] >= configs_[context].failureLimit) {
            pauseAfterFailures(context);
        }
    }
    auto it = inFlight_.find(context);
    if (it != inFlight_.end() && it->second.id == pollId) {
        platform::Promise<void> done = it->second.done;
        inFlight_.erase(it);
        done.setValue();
    }
    if (rerunRequested_.erase(context)) pollNow(context).ignore();
}

void SimplifiedPollingService::pauseAfterFailures(SimplifiedPollingContext context) {
    cancelTimer(context);
    paused_.insert(context);
    const int pauses = ++pauseCount_[context];
    auto alive = lifetime_.token();
    pauseTimers_[context] = platform::EventLoop::current().postDelayed(failurePause(pauses), [this, alive, context] {
        if (alive) retryAfterPause(context);
    });
}

void SimplifiedPollingService::retryAfterPause(SimplifiedPollingContext context) {
    pauseTimers_.erase(context);
    if (!paused_.erase(context) || !callbacks_.count(context)) return;
    // One more failure pauses it again, for longer; a success forgets the pauses.
    failures_[context] = configs_[context].failureLimit - 1;
    startPolling(context);
    if (!isSuspended()) runCallback(context).ignore();
}

platform::Future<void> SimplifiedPollingService::pollNow(SimplifiedPollingContext context) {
    if (!pollable(context) || isSuspended()) return platform::makeReadyFuture();
    auto running = inFlight_.find(context);
    if (running != inFlight_.end()) {
        rerunRequested_.insert(context);
        return running->second.done.future();
    }
    return runCallback(context);
}

void SimplifiedPollingService::suppressPolling(SimplifiedPollingContext context) {
    if (suppressed_.insert(context).second) cancelTimer(context);
}

void SimplifiedPollingService::releasePolling(SimplifiedPollingContext context, bool now) {
    if (!suppressed_.erase(context)) return;
    if (!callbacks_.count(context)) return;
    startPolling(context);
    if (now) pollNow(context).ignore();
}

void SimplifiedPollingService::applySuspensionState() {
    const bool suspended = isSuspended();
    if (suspended == suspended_) return;
    suspended_ = suspended;
    if (suspended) {
        for (auto& [_, t] : timers_) t.cancel();
        timers_.clear();
        return;
    }
    for (auto& [context, _] : callbacks_) startPolling(context);
}

void SimplifiedPollingService::adjustAllPollingIntervals() {
    std::vector<SimplifiedPollingContext> running;
    for (auto& [context, timer] : timers_)
        if (timer.isActive()) running.push_back(context);
    for (SimplifiedPollingContext context : running) startPolling(context);
}

void SimplifiedPollingService::pollAllNow() {
    std::vector<SimplifiedPollingContext> contexts;
    for (auto& [context, _] : callbacks_)
        if (!suppressed_.count(context)) contexts.push_back(context);
    for (SimplifiedPollingContext context : contexts) pollNow(context).ignore();
}

void SimplifiedPollingService::onWindowState(AppLifecycleState state) {
    const AppLifecycleState previous = window_;
    window_ = state;
    applySuspensionState();
    adjustAllPollingIntervals();
    if (previous != AppLifecycleState::active && state == AppLifecycleState::active) pollAllNow();
}

void SimplifiedPollingService::onActivity(UserActivityLevel level) {
    const UserActivityLevel previous = activity_;
    activity_ = level;
    adjustAllPollingIntervals();
    if (previous == UserActivityLevel::idle && level != UserActivityLevel::idle) pollAllNow();
}

void SimplifiedPollingService::updateNetworkQuality(const std::vector<ConnectionKind>& kinds) {
    network_ = networkQualityFor(kinds);
}

const platform::Provider<std::shared_ptr<PollingConnectivitySource>> pollingConnectivitySourceProvider(
    "pollingConnectivitySourceProvider", [](platform::Ref) { return platformConnectivitySource(); },
    platform::Lifetime::kept);

const platform::Provider<std::shared_ptr<SimplifiedPollingService>> simplifiedPollingServiceProvider(
    "simplifiedPollingServiceProvider",
    [](platform::Ref ref) {
        UserActivityTracker* tracker = ref.read(userActivityTrackerProvider);
        auto service = std::make_shared<SimplifiedPollingService>(*tracker, ref.read(pollingConnectivitySourceProvider));
        std::weak_ptr<SimplifiedPollingService> weak = service;
        // Sign-in, sign-out and every session end.
        ref.listen(remoteFlagsSessionStateProvider, [weak](const auto*, const auto&) {
            if (auto s = weak.lock()) s->onSessionChanged();
        });
        ref.onDispose([service] { service->dispose(); });
        return service;
    },
    platform::Lifetime::kept);

}  // namespace quorvane
