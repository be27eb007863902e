#pragma once
// The end of a session: by expiry (the refresh token was refused), by
// displacement (the stored credentials now belong to another account), by
// sign-out, or by the idle log-off. Removes or fences off the credentials,
// purges what belonged to the member in isolated steps, resets the
// session-scoped state and signals the end so that the signed-in screens go.
//
// A member's unsent work (case drafts, pending photo uploads, assessment
// drafts, the grade outbox) outlives an end by expiry or idle log-off and is
// kept, under that member's id, for their next sign-in; another member
// signing in and out meanwhile neither sees nor deletes it. Only its owner's
// explicit sign-out (or discard) deletes it.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/services/auth/session/session_hooks.h"
#include "platform/async/future.h"
#include "platform/state/provider_family.h"

namespace platform {
class Preferences;
}

namespace quorvane {

inline constexpr const char* kDefaultSessionExpiredMessage = "Please sign in again.";
inline constexpr const char* kDisplacedSessionMessage =
    "You signed in to a different account in another tab. Sign in again to continue here.";

// The preference keys a sign-out leaves: these and every key beginning with
// kSurvivingKeyPrefix or kPracticeHandoffKeyPrefix.
const std::vector<std::string>& signOutSurvivingKeys();
inline constexpr const char* kSurvivingKeyPrefix = "pendingInviteDismissed:";
// A member's dismissal of the practice hand-off card, kept on the device for
// her next sign-in; the member id follows the prefix.
inline constexpr const char* kPracticeHandoffKeyPrefix = "practice_handoff_dismissed_";
// The members whose unsent work was kept when their session ended by expiry
// or idle log-off, one id a line.
inline constexpr const char* kUnsentWorkOwnerKey = "SESSION_UNSENT_WORK_OWNER";

// Ends an expired or displaced session once; later calls do nothing until
// resetExpiredSessionGuard. Never fails. The guard is the container's.
void clearExpiredSession(platform::ProviderContainer& container, std::string message = kDefaultSessionExpiredMessage,
                         bool stashRoute = true);
// Clears the expired-session guard and the displaced-session latch.
void resetExpiredSessionGuard(platform::ProviderContainer& container);
bool expiredSessionGuardSet(platform::ProviderContainer& container);

struct PurgeOptions {
    // Also the device's own state: local database, push, temporary imports.
    bool deviceLevel = true;
    std::optional<std::string> pushBearer;
    bool signOutOfPush = true;
    // Leaves the local database's unsent work alone.
    bool keepUnsentWork = false;
};
// Runs every purge step, each isolated: a failure is handed to
// sessionPurgeStepFailed and the purge goes on. Completes when the awaited
// steps are done; never fails. The steps are those of sessionStepsProvider.
platform::Future<void> purgeSessionData(platform::ProviderContainer& container, PurgeOptions options = {});

// Clears the display caches and ends the container's session scope: every
// provider but the app-wide ones (app_wide_providers.h) loses what it held.
void resetSessionScopedProviders(platform::ProviderContainer& container);

struct LocalSignOut {
    platform::Future<void> credentialRemoval;
    platform::Future<void> purge;
};
// The local sign-out: cancels the API client's requests, starts the purge,
// removes the credentials and every preference but the surviving ones, and
// signals the end. Both steps never fail.
LocalSignOut signOutThisDevice(platform::ProviderContainer& container, bool keepUnsentWork = false);

// The full sign-out: push unregistration, the local sign-out, the member's
// drafts (unless kept), the token revoke; every step bounded. Fails with the
// revoke's error after all other steps ran.
platform::Future<void> logout(platform::ProviderContainer& container, bool keepUnsentWork = false);
extern const platform::FutureProvider<std::monostate> logoutProvider;

// The sign-out a member asked for (or the idle log-off, which keeps the
// unsent work): forces the local sign-out when the device still counts as
// signed in after the steps' logoutFlipWatchdog, makes sure the signed-in shell left
// the screen, and waits for the sign-out at most logoutTapBudget. Never fails.
platform::Future<void> runLogoutFromTap(platform::ProviderContainer& container, bool keepUnsentWork = false);

// True when the signed-in shell left the screen; remounts the application
// once when it stays, and falls back to signOutHardReload.
platform::Future<bool> ensureSignInPageShown(platform::ProviderContainer& container);

// At a sign-in: the member's own kept work resumes, so the member leaves the
// record; work kept for other members stays as it is. Never fails.
platform::Future<void> settleKeptUnsentWork(platform::ProviderContainer& container,
                                            std::shared_ptr<platform::Preferences> store, std::string memberId);
// The record of kept work: its owners, in the order they were added.
std::vector<std::string> keptUnsentWorkOwners(const platform::Preferences& store);
// Writes the record; an empty list removes it.
platform::Future<bool> setKeptUnsentWorkOwners(platform::Preferences& store, const std::vector<std::string>& owners);

}  // namespace quorvane
