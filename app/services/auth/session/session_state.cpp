#include "app/services/auth/session/session_state.h"

#include <optional>
#include <string>

#include "app/config/root/root_providers.h"
#include "app/services/auth/store/credential_keys.h"
#include "app/services/auth/store/session_preferences.h"
#include "platform/async/best_effort.h"
#include "platform/async/event_loop.h"
#include "platform/prefs/preferences.h"
#include "platform/state/providers.h"
#include "platform/time/date_time.h"

namespace quorvane {

std::string_view toString(AuthStatus status) {
    switch (status) {
        case AuthStatus::authenticated:
            return "authenticated";
        case AuthStatus::unauthenticated:
            return "unauthenticated";
        case AuthStatus::expired:
            return "expired";
    }
    return "unauthenticated";
}

AuthStatus authStatusFromPrefs(const platform::Preferences& store) {
    if (displacedSessionLatched()) return AuthStatus::unauthenticated;
    auto token = store.getString(kAuthenticatedUserToken);
    auto uid = store.getString(kAuthenticatedUserId);
    auto expiresAt = store.getString(kAuthenticatedUserTokenExpiresAt);
    // An empty token is as absent as a missing one, as for the bearer. An
    // empty id is a sign-in still writing it: the current-id reader waits.
    if (!token || token->empty() || !uid || !expiresAt) return AuthStatus::unauthenticated;
    auto expiry = parseTokenExpiry(*expiresAt);
    if (!expiry) return AuthStatus::unauthenticated;
    auto now = platform::EventLoop::current().wallNow();
    return expiry->microsecondsSinceEpoch() < now.time_since_epoch().count() ? AuthStatus::expired
                                                                              : AuthStatus::authenticated;
}

const platform::Provider<AuthStatus> getAuthStatusProvider("getAuthStatusProvider", [](platform::Ref ref) {
    auto prefs = ref.read(sharedPreferencesProvider);
    return prefs ? authStatusFromPrefs(*prefs) : AuthStatus::unauthenticated;
});

void SessionCounter::increment() {
    ++value_;
    auto listeners = listeners_;
    for (auto& entry : listeners) {
        try {
            entry.listener(value_);
        } catch (...) {
            platform::reportUnhandledError(std::current_exception(), "session counter listener");
        }
    }
}

std::uint64_t SessionCounter::addListener(std::function<void(std::uint64_t)> listener) {
    listeners_.push_back({nextId_, std::move(listener)});
    return nextId_++;
}

void SessionCounter::removeListener(std::uint64_t id) {
    std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
}

SessionCounter& sessionGenerationCounter() {
    static SessionCounter counter;
    return counter;
}

std::uint64_t sessionGeneration() { return sessionGenerationCounter().value(); }

namespace {
platform::CancelToken& currentSessionToken() {
    static platform::CancelToken token;
    return token;
}
}  // namespace

void advanceSessionGeneration() {
    platform::CancelToken ended = currentSessionToken();
    currentSessionToken() = platform::CancelToken();
    sessionGenerationCounter().increment();
    platform::bestEffort("session token cancel", [&] { ended.cancel("session ended"); });
}

platform::CancelToken sessionCancelToken() { return currentSessionToken(); }

SessionCounter& sessionEndedSignal() {
    static SessionCounter counter;
    return counter;
}

SessionCounter& appRemountEpoch() {
    static SessionCounter counter;
    return counter;
}

void notifySessionEnded() {
    platform::bestEffort("session end signal", [] {
        advanceSessionGeneration();
        sessionEndedSignal().increment();
    });
}

}  // namespace quorvane
