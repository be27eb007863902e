#include "app/services/realtime/realtime_stream_runner.h"

#include <algorithm>
#include <cmath>

#include "app/services/grpc/contract/grpc_status_error.h"
#include "platform/async/best_effort.h"
#include "platform/async/errors.h"
#include "platform/prefs/preferences.h"

namespace quorvane {

namespace {
constexpr const char* kCursorPrefix = "realtime_cursor.v1.";
}

const char* toString(RealtimeStreamStatus status) {
    switch (status) {
        case RealtimeStreamStatus::idle: return "idle";
        case RealtimeStreamStatus::connecting: return "connecting";
        case RealtimeStreamStatus::healthy: return "healthy";
        case RealtimeStreamStatus::reconnecting: return "reconnecting";
        case RealtimeStreamStatus::stopped: return "stopped";
        case RealtimeStreamStatus::permissionDenied: return "permissionDenied";
        case RealtimeStreamStatus::authFailed: return "authFailed";
    }
    return "idle";
}

RealtimeBackoff RealtimeBackoff::withFreshRandom() {
    RealtimeBackoff backoff;
    auto random = std::make_shared<platform::SeededRandom>(platform::Random::system().nextU64());
    backoff.nextDouble = [random] { return random->nextDouble(); };
    return backoff;
}

platform::Duration RealtimeBackoff::delay(int attempt) const {
    const int n = std::clamp(attempt, 0, 16);
    const double baseMs = std::chrono::duration<double, std::milli>(base).count();
    const double maxMs = std::chrono::duration<double, std::milli>(max).count();
    const double raw = std::min(baseMs * std::pow(2.0, n), maxMs);
    const double factor = 0.5 + 0.5 * (nextDouble ? nextDouble() : 0.0);
    return std::chrono::milliseconds(std::llround(raw * factor));
}

bool RealtimeRefreshLimiter::tryAcquire() {
    const platform::MonoTime now = clock ? clock() : platform::EventLoop::current().now();
    history_.erase(std::remove_if(history_.begin(), history_.end(), [&](platform::MonoTime t) { return now - t >= window; }),
                   history_.end());
    if (static_cast<int>(history_.size()) >= maxRefreshes) return false;
    history_.push_back(now);
    return true;
}

std::optional<platform::Future<bool>> RealtimeRefreshLimiter::refresh(
    const std::function<platform::Future<bool>()>& callback) {
    if (inFlight_) return inFlight_;
    const bool joinsSession = sharedRefreshRunning && sharedRefreshRunning();
    if (!joinsSession && !tryAcquire()) return std::nullopt;
    platform::Promise<bool> shared;
    inFlight_ = shared.future();
    const int id = ++*generation_;
    std::weak_ptr<int> gen = generation_;
    // Whichever settles first: the refresh, or the time-out as a failure.
    auto settle = [this, shared, gen, id](bool ok) mutable {
        auto g = gen.lock();
        if (g && *g == id) inFlight_.reset();
        shared.setValue(ok);
    };
    auto timer = platform::EventLoop::current().postDelayed(timeout, [settle]() mutable { settle(false); });
    platform::Future<bool> running;
    try {
        running = callback();
    } catch (...) {
        running = platform::Future<bool>::failed(std::current_exception());
    }
    running.onResult([settle, timer](const bool* ok, std::exception_ptr) mutable {
        timer.cancel();
        settle(ok && *ok);
    });
    return shared.future();
}

std::string RealtimeCursorStore::keyFor(const std::string& userId, RealtimeRpc rpc) {
    return std::string(kCursorPrefix) + userId + "." + realtimeRpcKey(rpc);
}

std::optional<std::string> RealtimeCursorStore::read(const std::string& userId, RealtimeRpc rpc) const {
    if (rpc == RealtimeRpc::unreadCounts || userId.empty() || !prefs_) return std::nullopt;
    auto value = prefs_->getString(keyFor(userId, rpc));
    if (!value || value->empty()) return std::nullopt;
    return value;
}

void RealtimeCursorStore::write(const std::string& userId, RealtimeRpc rpc, const std::string& cursor) {
    if (rpc == RealtimeRpc::unreadCounts || userId.empty() || cursor.empty() || !prefs_) return;
    prefs_->setString(keyFor(userId, rpc), cursor).ignore();
}

void RealtimeCursorStore::clear(const std::string& userId, RealtimeRpc rpc) {
    if (userId.empty() || !prefs_) return;
    prefs_->remove(keyFor(userId, rpc)).ignore();
}

void RealtimeCursorStore::clearUser(const std::string& userId) {
    if (userId.empty() || !prefs_) return;
    prefs_->removeByPrefix(std::string(kCursorPrefix) + userId + ".").ignore();
}

RealtimeCursorAccess RealtimeCursorAccess::forUser(std::shared_ptr<RealtimeCursorStore> store, std::string userId) {
    RealtimeCursorAccess access;
    access.read = [store, userId](RealtimeRpc rpc) { return store->read(userId, rpc); };
    access.write = [store, userId](RealtimeRpc rpc, const std::string& c) { store->write(userId, rpc, c); };
    access.clear = [store, userId](RealtimeRpc rpc) { store->clear(userId, rpc); };
    return access;
}

std::shared_ptr<RealtimeStreamRunner> RealtimeStreamRunner::create(Options options) {
    return std::shared_ptr<RealtimeStreamRunner>(new RealtimeStreamRunner(std::move(options)));
}

RealtimeStreamRunner::~RealtimeStreamRunner() {
    deadTimer_.cancel();
    stableTimer_.cancel();
    reconnectTimer_.cancel();
    subscription_.cancel();
}

void RealtimeStreamRunner::start() {
    switch (status_) {
        case RealtimeStreamStatus::connecting:
        case RealtimeStreamStatus::healthy:
        case RealtimeStreamStatus::reconnecting:
        case RealtimeStreamStatus::permissionDenied: return;
        default: break;
    }
    attempt_ = 0;
    refreshAttempts_ = 0;
    connect();
}

void RealtimeStreamRunner::stop() {
    abandonCall();
    reconnectTimer_.cancel();
    if (status_ != RealtimeStreamStatus::permissionDenied) setStatus(RealtimeStreamStatus::stopped);
}

void RealtimeStreamRunner::restart() {
    if (status_ != RealtimeStreamStatus::healthy && status_ != RealtimeStreamStatus::connecting &&
        status_ != RealtimeStreamStatus::reconnecting)
        return;
    reconnectTimer_.cancel();
    abandonCall();
    connect();
}

void RealtimeStreamRunner::connect() {
    reconnectTimer_.cancel();
    std::optional<std::string> token = o_.auth.token ? o_.auth.token() : std::nullopt;
    if (!token || token->empty()) {
        setStatus(RealtimeStreamStatus::authFailed);
        return;
    }
    std::optional<std::string> cursor;
    if (o_.rpc != RealtimeRpc::unreadCounts && o_.cursors.read) cursor = o_.cursors.read(o_.rpc);
    activeToken_ = token;
    const int generation = ++generation_;
    setStatus(RealtimeStreamStatus::connecting);
    RealtimeOpenRequest request{o_.rpc, *token, cursor, o_.includeTyping ? o_.includeTyping() : false};
    platform::Stream<RealtimeFrame> frames;
    try {
        frames = o_.transport->open(request);
    } catch (...) {
        onCallError(generation, std::current_exception());
        return;
    }
    armDeadTimer(generation);
    auto self = weak();
    subscription_ = frames.listen(
        [self, generation](const RealtimeFrame& frame) {
            if (auto r = self.lock()) r->handleFrame(generation, frame);
        },
        [self, generation](std::exception_ptr error) {
            if (auto r = self.lock()) r->onCallError(generation, error);
        },
        [self, generation] {
            if (auto r = self.lock()) r->onCallDone(generation);
        });
}

void RealtimeStreamRunner::armDeadTimer(int generation) {
    deadTimer_.cancel();
    auto self = weak();
    deadTimer_ = platform::EventLoop::current().postDelayed(o_.deadAfter, [self, generation] {
        auto r = self.lock();
        if (!r || r->generation_ != generation) return;
        r->abandonCall();
        r->scheduleReconnect();
    });
}

void RealtimeStreamRunner::handleFrame(int generation, const RealtimeFrame& frame) {
    if (generation != generation_) return;
    armDeadTimer(generation);
    if (frame.kind == RealtimeFrameKind::error) {
        abandonCall();
        // The server refused the resume cursor: the next call starts afresh.
        if (frame.error && *frame.error == "invalid_argument" && o_.cursors.clear) o_.cursors.clear(o_.rpc);
        scheduleReconnect();
        return;
    }
    if (frame.cursor && !frame.cursor->empty() && o_.cursors.write) o_.cursors.write(o_.rpc, *frame.cursor);
    if (status_ != RealtimeStreamStatus::healthy) {
        refreshAttempts_ = 0;
        setStatus(RealtimeStreamStatus::healthy);
        if (generation != generation_) return;
        stableTimer_.cancel();
        auto self = weak();
        stableTimer_ = platform::EventLoop::current().postDelayed(o_.stableAfter, [self, generation] {
            auto r = self.lock();
            if (r && r->generation_ == generation) r->markStable();
        });
    }
    if (frame.kind == RealtimeFrameKind::event) markStable();
    if (frame.kind == RealtimeFrameKind::heartbeat || frame.kind == RealtimeFrameKind::unknown) return;
    if (o_.onFrame) platform::bestEffort("realtime frame handling", [&] { o_.onFrame(frame); });
}

void RealtimeStreamRunner::markStable() {
    stableTimer_.cancel();
    attempt_ = 0;
}

void RealtimeStreamRunner::onCallError(int generation, std::exception_ptr error) {
    if (generation != generation_) return;
    abandonCall();
    // Not a status the server sent: the plain retry below.
    const auto* status = platform::errorAs<GrpcStatusError>(error);
    const int code = status ? status->codeNumber() : -1;
    if (code == 16) {
        refreshAndReconnect(activeToken_);
    } else if (code == 7) {
        setStatus(RealtimeStreamStatus::permissionDenied);
    } else {
        scheduleReconnect();
    }
}

void RealtimeStreamRunner::onCallDone(int generation) {
    if (generation != generation_) return;
    abandonCall();
    scheduleReconnect();
}

void RealtimeStreamRunner::scheduleReconnect() {
    const platform::Duration wait = o_.backoff.delay(attempt_);
    ++attempt_;
    setStatus(RealtimeStreamStatus::reconnecting);
    reconnectTimer_.cancel();
    const int generation = generation_;
    auto self = weak();
    reconnectTimer_ = platform::EventLoop::current().postDelayed(wait, [self, generation] {
        auto r = self.lock();
        if (r && r->generation_ == generation && r->status_ == RealtimeStreamStatus::reconnecting) r->connect();
    });
}

void RealtimeStreamRunner::refreshAndReconnect(std::optional<std::string> rejected) {
    if (refreshAttempts_ >= 1) {
        setStatus(RealtimeStreamStatus::authFailed);
        return;
    }
    refreshAttempts_ = 1;
    std::optional<std::string> token = o_.auth.token ? o_.auth.token() : std::nullopt;
    if (token && !token->empty() && token != rejected) {
        connect();
        return;
    }
    std::optional<platform::Future<bool>> refreshing =
        o_.refreshLimiter && o_.auth.refresh ? o_.refreshLimiter->refresh(o_.auth.refresh) : std::nullopt;
    if (!refreshing) {
        setStatus(RealtimeStreamStatus::authFailed);
        return;
    }
    setStatus(RealtimeStreamStatus::reconnecting);
    const int generation = generation_;
    auto self = weak();
    refreshing->onResult([self, generation](const bool* ok, std::exception_ptr) {
        auto r = self.lock();
        if (!r || r->generation_ != generation || r->status_ != RealtimeStreamStatus::reconnecting) return;
        if (ok && *ok)
            r->connect();
        else
            r->setStatus(RealtimeStreamStatus::authFailed);
    });
}

void RealtimeStreamRunner::abandonCall() {
    ++generation_;
    deadTimer_.cancel();
    stableTimer_.cancel();
    platform::bestEffort("realtime call cancel", [&] { subscription_.cancel(); });
}

void RealtimeStreamRunner::setStatus(RealtimeStreamStatus status) {
    if (status == status_) return;
    status_ = status;
    if (o_.onStatus) o_.onStatus(*this);
}

}  // namespace quorvane
