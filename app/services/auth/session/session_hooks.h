#pragma once
// The steps of sign-in, session end and sign-out that reach into other
// features, as named values with a default, and their time limits. A
// feature that owns a step replaces its value once at start-up; tests
// replace them to observe or stall a step.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/async/future.h"

namespace platform {
class Preferences;
class ProviderContainer;
}  // namespace platform

namespace quorvane {

// A named step: what a feature installed, else its default. Its default is
// a plain function, so every hook is complete before any code runs
// (constant initialisation): no order of static initialisers can wipe what a
// feature filled in, or leave a hook empty when it is first called.
template <class Signature>
class SessionHook;

template <class R, class... Args>
class SessionHook<R(Args...)> {
public:
    using Function = std::function<R(Args...)>;
    constexpr explicit SessionHook(R (*fallback)(Args...)) : fallback_(fallback) {}

    // An empty function puts the default back.
    SessionHook& operator=(Function f) {
        if (f)
            installed_ = std::move(f);
        else
            installed_.reset();
        return *this;
    }
    R operator()(Args... args) const {
        if (installed_) return (*installed_)(std::forward<Args>(args)...);
        return fallback_(std::forward<Args>(args)...);
    }
    // There is always a step to run.
    explicit operator bool() const { return true; }
    bool installed() const { return installed_.has_value(); }
    void reset() { installed_.reset(); }

private:
    std::optional<Function> installed_;
    R (*fallback_)(Args...);
};

// -- named steps -------------------------------------------------------------
// Empties the photo disk cache (default: nothing to empty yet).
extern SessionHook<platform::Future<void>()> sessionPhotoDiskCachePurge;
// Deletes every row of the feature tables of the local database.
extern SessionHook<platform::Future<void>()> sessionDatabasePurge;
// Logs the member out of the push service.
extern SessionHook<platform::Future<void>()> sessionPushLogout;
// Unregisters direct and web push, with the bearer when there is one.
extern SessionHook<platform::Future<void>(std::optional<std::string> bearer)> sessionDirectPushLogout;
// Deletes one member's assessment drafts, grade outbox entries, case draft
// and upload records, matching the member id exactly.
extern SessionHook<platform::Future<void>(std::string memberId)> sessionDraftPurgeForUser;
// Starts push registration after a sign-in.
extern SessionHook<platform::Future<void>()> sessionDirectPushLogin;
// Takes a pending tapped notification and stashes its route.
extern SessionHook<platform::Future<void>(std::shared_ptr<platform::Preferences> store, std::string accessToken)>
    sessionResolvePendingPushTap;
// Reports a purge step that failed.
extern SessionHook<void(const std::string& step)> sessionPurgeStepFailed;
// Whether the signed-in shell is on screen (default: false).
extern SessionHook<bool()> signedInShellMounted;
// The last resort when the signed-in shell stays on screen (nothing on the desktop).
extern SessionHook<void()> signOutHardReload;

// Logs the member in to the push service after a password sign-in
// (`email` only when it holds "@").
extern SessionHook<platform::Future<void>(std::string memberId, std::optional<std::string> email)> sessionPushLogin;
// Uploads a profile photo the invite registration staged for this member.
extern SessionHook<platform::Future<void>(platform::ProviderContainer& container, std::string memberId)>
    sessionFlushPendingInvitePhoto;

// The synchronous purge steps owned by other features, each run in its own
// guard in the purge's order. An empty value is a step with nothing to do.
struct SessionPurgeSteps {
    std::function<void()> forgetPendingSocialLink;
    std::function<void()> forgetPendingInviteProfilePhoto;
    std::function<void()> clearNpiSharedCache;
    std::function<void()> forgetPendingOAuthConsent;
    std::function<void()> clearCaseImportDrafts;
    std::function<void()> clearImageCache;
    std::function<void()> clearLiveImages;
    std::function<void()> clearPhotoPrefetchCache;
    std::function<void(platform::ProviderContainer&)> invalidatePhotoDecoder;
    std::function<void(platform::ProviderContainer&)> clearUserDisplayCache;
    // Device-level steps, started and not awaited (the messaging credential
    // is awaited at the end of the purge).
    std::function<platform::Future<void>()> clearInstagramImportTemp;
    std::function<platform::Future<void>()> clearSharedImportFiles;
    std::function<platform::Future<void>()> signOutMessagingCredential;
};
SessionPurgeSteps& sessionPurgeSteps();

// -- time limits -------------------------------------------------------------
// Constant-initialised like the steps.
extern platform::Duration logoutStepTimeout;        // 5 s
extern platform::Duration directPushLogoutTimeout;  // 3 s
extern platform::Duration pendingPushTapTimeout;    // 3 s
extern platform::Duration logoutFlipWatchdog;       // 1 s
extern platform::Duration logoutTapBudget;          // 20 s
extern platform::Duration signOutRoutePoll;         // 50 ms
// Each credential write while establishing a session waits for the keyring
// at most this; the session then goes on from memory.
extern platform::Duration sessionCredentialWriteLimit;  // 5 s

// Tests: every value back to its default (what features installed goes too).
void resetSessionHooksForTest();

}  // namespace quorvane
