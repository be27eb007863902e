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

// -- named steps -------------------------------------------------------------
// Empties the photo disk cache (default: nothing to empty yet).
extern std::function<platform::Future<void>()> sessionPhotoDiskCachePurge;
// Deletes every row of the feature tables of the local database.
extern std::function<platform::Future<void>()> sessionDatabasePurge;
// Logs the member out of the push service.
extern std::function<platform::Future<void>()> sessionPushLogout;
// Unregisters direct and web push, with the bearer when there is one.
extern std::function<platform::Future<void>(std::optional<std::string> bearer)> sessionDirectPushLogout;
// Deletes one member's assessment drafts, grade outbox entries, case draft
// and upload records, matching the member id exactly.
extern std::function<platform::Future<void>(std::string memberId)> sessionDraftPurgeForUser;
// Starts push registration after a sign-in.
extern std::function<platform::Future<void>()> sessionDirectPushLogin;
// Takes a pending tapped notification and stashes its route.
extern std::function<platform::Future<void>(std::shared_ptr<platform::Preferences> store, std::string accessToken)>
    sessionResolvePendingPushTap;
// Reports a purge step that failed.
extern std::function<void(const std::string& step)> sessionPurgeStepFailed;
// Whether the signed-in shell is on screen (default: false).
extern std::function<bool()> signedInShellMounted;
// The last resort when the signed-in shell stays on screen (nothing on the desktop).
extern std::function<void()> signOutHardReload;

// Logs the member in to the push service after a password sign-in
// (`email` only when it holds "@").
extern std::function<platform::Future<void>(std::string memberId, std::optional<std::string> email)>
    sessionPushLogin;
// Uploads a profile photo the invite registration staged for this member.
extern std::function<platform::Future<void>(platform::ProviderContainer& container, std::string memberId)>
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
extern platform::Duration logoutStepTimeout;        // 5 s
extern platform::Duration directPushLogoutTimeout;  // 3 s
extern platform::Duration pendingPushTapTimeout;    // 3 s
extern platform::Duration logoutFlipWatchdog;       // 1 s
extern platform::Duration logoutTapBudget;          // 20 s
extern platform::Duration signOutRoutePoll;         // 50 ms
// Each credential write while establishing a session waits for the keyring
// at most this; the session then goes on from memory.
extern platform::Duration sessionCredentialWriteLimit;  // 5 s

// Tests: every value back to its default.
void resetSessionHooksForTest();

}  // namespace quorvane
