#include "app/services/realtime/realtime_connection_manager.h"

#include <sstream>

#include "app/services/realtime/realtime_chat_typing.h"
#include "app/config/root/root_providers.h"
#include "app/services/auth/session/session_state.h"
#include "app/services/auth/store/session_preferences.h"
#include "app/services/auth/store/session_refresh_coordinator.h"
#include "platform/state/providers.h"

namespace quorvane {

namespace {

// Which streams cover which polling context, in the order they are evaluated.
const std::vector<std::pair<SimplifiedPollingContext, std::vector<RealtimeRpc>>>& coverage() {
    static const std::vector<std::pair<SimplifiedPollingContext, std::vector<RealtimeRpc>>> table = {
        {SimplifiedPollingContext::messages, {RealtimeRpc::chatEvents, RealtimeRpc::unreadCounts}},
        {SimplifiedPollingContext::notifications, {RealtimeRpc::notifications}},
    };
    return table;
}

bool isForegroundState(AppLifecycleState s) {
    return s != AppLifecycleState::background && s != AppLifecycleState::paused && s != AppLifecycleState::detached;
}

}  // namespace

std::string RealtimeConnectionState::toString() const {
    std::ostringstream out;
    out << "RealtimeConnectionState(enabled: " << (enabled ? "true" : "false") << ", user: " << (userId ? "set" : "none")
        << ", foreground: " << (foreground ? "true" : "false") << ", streams: {";
    bool first = true;
    for (const auto& [rpc, status] : streams) {
        out << (first ? "" : ", ") << quorvane::toString(rpc) << ": " << quorvane::toString(status);
        first = false;
    }
    out << "}, suppressed: {";
    first = true;
    for (SimplifiedPollingContext c : suppressed) {
        out << (first ? "" : ", ") << quorvane::toString(c);
        first = false;
    }
    out << "})";
    return out.str();
}

RealtimeLifecycle::~RealtimeLifecycle() = default;

bool TrackerRealtimeLifecycle::isForeground() const { return isForegroundState(tracker_.currentAppState()); }

platform::Stream<bool> TrackerRealtimeLifecycle::foregroundChanges() const {
    return tracker_.appLifecycleStream().map([](AppLifecycleState s) { return isForegroundState(s); }).distinct();
}

RealtimeConnectionManager::~RealtimeConnectionManager() = default;

RealtimeConnectionState RealtimeConnectionManager::build() {
    disposed_ = false;
    userId_.reset();
    runners_.clear();
    suppressed_.clear();
    releaseTimers_.clear();
    // A fresh token per build: callbacks of an earlier build do nothing.
    lifetime_.renew();

    const RealtimeConfig config = ref().watch(realtimeConfigProvider);
    if (!config.enabled) {
        disposed_ = true;
        return RealtimeConnectionState::disabled();
    }
    transport_ = ref().watch(realtimeTransportProvider);
    prefs_ = ref().read(sharedPreferencesProvider);
    cursorStore_ = std::make_shared<RealtimeCursorStore>(prefs_);
    gate_ = ref().watch(realtimePollingGateProvider);
    sink_ = ref().watch(realtimeEventSinkProvider);
    auth_ = ref().watch(realtimeAuthProvider);
    auto typing = ref().notifier(realtimeChatTypingProvider);
    clearTyping_ = [typing] { typing->clear(); };
    std::shared_ptr<RealtimeLifecycle> lifecycle = ref().watch(realtimeLifecycleProvider);

    auto alive = lifetime_.token();
    foreground_ = lifecycle->isForeground();
    foregroundSub_ = lifecycle->foregroundChanges().listen([this, alive](bool fg) {
        if (alive) onForegroundChanged(fg);
    });
    ref().listen(getAuthStatusProvider, [this, alive](const auto*, const auto&) {
        if (alive) scheduleSessionSync();
    });
    sessionEndedListener_ = sessionEndedSignal().addListener([this, alive](std::uint64_t) {
        if (alive) scheduleSessionSync();
    });

    typingEnabled_ = ref().watch(realtimeTypingEnabledProvider);
    chatOpen_ = false;
    if (typingEnabled_) {
        chatOpen_ = ref().read(realtimeActiveChatIdProvider).has_value();
        ref().listen(realtimeActiveChatIdProvider, [this, alive](const auto*, const std::optional<std::string>& id) {
            if (alive) onActiveChatChanged(id);
        });
    }
    ref().onDispose([this, alive] {
        if (alive) teardown();
    });
    scheduleSessionSync();

    RealtimeConnectionState state;
    state.enabled = true;
    state.foreground = foreground_;
    return state;
}

std::shared_ptr<RealtimeStreamRunner> RealtimeConnectionManager::runner(RealtimeRpc rpc) const {
    auto it = runners_.find(rpc);
    return it == runners_.end() ? nullptr : it->second;
}

void RealtimeConnectionManager::scheduleSessionSync() {
    auto alive = lifetime_.token();
    platform::EventLoop::current().postMicrotask([this, alive] {
        if (alive) syncSession();
    });
}

void RealtimeConnectionManager::syncSession() {
    if (disposed_) return;
    std::optional<std::string> member;
    if (prefs_) {
        auto uid = currentUid(*prefs_);
        auto bearer = currentBearer(*prefs_);
        if (uid && !uid->empty() && bearer && !bearer->empty()) member = uid;
    }
    if (member == userId_) {
        if (member) applyLifecycle();
        return;
    }
    const std::optional<std::string> previous = userId_;
    stopRunners();
    releaseAll();
    if (previous) {
        cursorStore_->clearUser(*previous);
        sink_->reset();
        if (clearTyping_) clearTyping_();
    }
    if (member && platform::read(ref().container(), realtimeConfigProvider).enabled) {
        userId_ = member;
        createRunners(*member);
        applyLifecycle();
    } else {
        userId_.reset();
    }
    publish();
}

void RealtimeConnectionManager::createRunners(const std::string& userId) {
    RealtimeCursorAccess cursors = RealtimeCursorAccess::forUser(cursorStore_, userId);
    auto limiter = std::make_shared<RealtimeRefreshLimiter>();
    limiter->sharedRefreshRunning = [] { return sessionRefreshCoordinator().inFlight(); };
    auto alive = lifetime_.token();
    for (RealtimeRpc rpc : kRealtimeRpcs) {
        RealtimeStreamRunner::Options o;
        o.rpc = rpc;
        o.transport = transport_;
        o.auth = auth_;
        o.cursors = cursors;
        o.onFrame = [this, alive](const RealtimeFrame& f) {
            if (alive) onFrame(f);
        };
        o.onStatus = [this, alive](RealtimeStreamRunner& r) {
            if (alive) onRunnerStatus(r);
        };
        if (rpc == RealtimeRpc::chatEvents && typingEnabled_)
            o.includeTyping = [this, alive] { return alive ? chatOpen_ : false; };
        o.backoff = RealtimeBackoff::withFreshRandom();
        o.refreshLimiter = limiter;
        runners_[rpc] = RealtimeStreamRunner::create(std::move(o));
    }
}

void RealtimeConnectionManager::applyLifecycle() {
    if (runners_.empty()) return;
    auto runners = runners_;
    for (RealtimeRpc rpc : kRealtimeRpcs) {
        auto it = runners.find(rpc);
        if (it == runners.end()) continue;
        if (foreground_)
            it->second->start();
        else
            it->second->stop();
    }
}

void RealtimeConnectionManager::onForegroundChanged(bool foreground) {
    if (disposed_ || foreground == foreground_) return;
    foreground_ = foreground;
    applyLifecycle();
    publish();
}

void RealtimeConnectionManager::onActiveChatChanged(const std::optional<std::string>& chatId) {
    if (disposed_) return;
    const bool open = chatId.has_value() && !chatId->empty();
    if (open == chatOpen_) return;
    chatOpen_ = open;
    if (auto r = runner(RealtimeRpc::chatEvents)) r->restart();
}

void RealtimeConnectionManager::onRunnerStatus(RealtimeStreamRunner& r) {
    if (disposed_) return;
    auto it = runners_.find(r.rpc());
    if (it == runners_.end() || it->second.get() != &r) return;
    evaluatePolling();
    publish();
}

void RealtimeConnectionManager::onFrame(const RealtimeFrame& frame) {
    if (disposed_ || !sink_) return;
    sink_->onFrame(frame);
}

void RealtimeConnectionManager::publish() {
    if (disposed_) return;
    RealtimeConnectionState state;
    state.enabled = true;
    state.userId = userId_;
    state.foreground = foreground_;
    for (const auto& [rpc, r] : runners_) state.streams[rpc] = r->status();
    state.suppressed = suppressed_;
    setState(std::move(state));
}

void RealtimeConnectionManager::stopRunners() {
    auto runners = std::move(runners_);
    runners_.clear();
    for (auto& [_, r] : runners) r->stop();
}

void RealtimeConnectionManager::teardown() {
    disposed_ = true;
    if (sessionEndedListener_) sessionEndedSignal().removeListener(*sessionEndedListener_);
    sessionEndedListener_.reset();
    foregroundSub_.cancel();
    stopRunners();
    releaseAll();
    lifetime_.renew();
}

void RealtimeConnectionManager::evaluatePolling() {
    using S = RealtimeStreamStatus;
    for (const auto& [context, streams] : coverage()) {
        std::vector<S> statuses;
        for (RealtimeRpc rpc : streams) {
            auto it = runners_.find(rpc);
            statuses.push_back(it == runners_.end() ? S::idle : it->second->status());
        }
        const bool allHealthy = std::all_of(statuses.begin(), statuses.end(), [](S s) { return s == S::healthy; });
        if (allHealthy) {
            auto timer = releaseTimers_.find(context);
            if (timer != releaseTimers_.end()) {
                timer->second.cancel();
                releaseTimers_.erase(timer);
            }
            if (suppressed_.insert(context).second && gate_) gate_->suppress(context);
            continue;
        }
        if (!suppressed_.count(context)) continue;
        const bool final = std::any_of(statuses.begin(), statuses.end(), [](S s) {
            return s == S::permissionDenied || s == S::authFailed || s == S::stopped || s == S::idle;
        });
        if (final) {
            auto timer = releaseTimers_.find(context);
            if (timer != releaseTimers_.end()) {
                timer->second.cancel();
                releaseTimers_.erase(timer);
            }
            release(context, foreground_);
            continue;
        }
        if (releaseTimers_.count(context)) continue;
        auto alive = lifetime_.token();
        const SimplifiedPollingContext ctx = context;
        releaseTimers_[context] = platform::EventLoop::current().postDelayed(kReleaseGrace, [this, alive, ctx] {
            if (!alive) return;
            releaseTimers_.erase(ctx);
            if (disposed_) return;
            if (suppressed_.count(ctx)) {
                release(ctx, true);
                publish();
            }
        });
    }
}

void RealtimeConnectionManager::release(SimplifiedPollingContext context, bool pollNow) {
    if (suppressed_.erase(context) && gate_) gate_->release(context, pollNow);
}

void RealtimeConnectionManager::releaseAll() {
    for (auto& [_, t] : releaseTimers_) t.cancel();
    releaseTimers_.clear();
    const auto contexts = suppressed_;
    for (SimplifiedPollingContext c : contexts) {
        suppressed_.erase(c);
        if (gate_) gate_->release(c, false);
    }
}

const platform::NotifierProvider<RealtimeConnectionManager> realtimeConnectionManagerProvider(
    "realtimeConnectionManagerProvider", platform::Lifetime::kept);

const platform::Provider<std::shared_ptr<RealtimeLifecycle>> realtimeLifecycleProvider(
    "realtimeLifecycleProvider",
    [](platform::Ref ref) -> std::shared_ptr<RealtimeLifecycle> {
        return std::make_shared<TrackerRealtimeLifecycle>(*ref.read(userActivityTrackerProvider));
    },
    platform::Lifetime::kept);


}  // namespace quorvane
