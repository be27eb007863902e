#pragma once
// The session state the rest of the application watches, and the counters
// that tell a new session from an old one.
//
// The state is never kept: it is computed from the preferences (the session
// store) each time `getAuthStatusProvider` builds. Sign-in, the start-up
// restore and every session end invalidate it.
#include <cstdint>
#include <functional>
#include <vector>

#include "app/services/auth/session/auth_status.h"
#include "platform/async/cancel_token.h"
#include "platform/state/provider_types.h"

namespace platform {
class Preferences;
}

namespace quorvane {

// `unauthenticated` while the latch is set or a credential is missing or its
// expiry unreadable; `expired` once the stored expiry lies before now (the
// loop's wall clock); else `authenticated`.
AuthStatus authStatusFromPrefs(const platform::Preferences& store);

// Auto-disposed; reads `sharedPreferencesProvider`.
extern const platform::Provider<AuthStatus> getAuthStatusProvider;

// A process-wide counter that tells its listeners when it grows.
class SessionCounter {
public:
    std::uint64_t value() const { return value_; }
    void increment();
    std::uint64_t addListener(std::function<void(std::uint64_t)> listener);
    void removeListener(std::uint64_t id);

private:
    std::uint64_t value_ = 0;
    std::uint64_t nextId_ = 1;
    struct Entry {
        std::uint64_t id;
        std::function<void(std::uint64_t)> listener;
    };
    std::vector<Entry> listeners_;
};

// Changes at every sign-in and every session end; an answer that arrives for
// an older generation is dropped by its receiver.
SessionCounter& sessionGenerationCounter();
std::uint64_t sessionGeneration();
// Starts the next generation and cancels the token of the one that ends.
// Sign-in and every session end call it before anything else they do, so
// nothing started under the old generation carries the next member's data.
void advanceSessionGeneration();
// The current generation's token: cancelled when the generation ends. gRPC
// calls and streams carry it.
platform::CancelToken sessionCancelToken();

// Grows by one at every session end (expiry, displacement, sign-out). The
// shell, the remote flags and the realtime streams listen to it.
SessionCounter& sessionEndedSignal();
// The root of the UI remounts everything when it grows.
SessionCounter& appRemountEpoch();

// Increases `sessionEndedSignal` (and the generation) by one; never fails.
void notifySessionEnded();

}  // namespace quorvane
