#pragma once
// The steps of sign-in, session end and sign-out that reach into other
// features, and their time limits, as one value the container holds
// (sessionStepsProvider). Every step starts at its default; the production
// wiring overrides the value with the steps its features own, and tests
// override it to observe or stall a step.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/async/future.h"
#include "platform/state/provider_types.h"

namespace platform {
class Preferences;
}  // namespace platform

namespace quorvane {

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
    std::function<void()> clearTileTextCache;
    std::function<void(platform::ProviderContainer&)> invalidatePhotoDecoder;
    std::function<void(platform::ProviderContainer&)> clearUserDisplayCache;
    // Device-level steps, started and not awaited (the messaging credential
    // is awaited at the end of the purge).
    std::function<platform::Future<void>()> clearInstagramImportTemp;
    std::function<platform::Future<void>()> clearSharedImportFiles;
    std::function<platform::Future<void>()> signOutMessagingCredential;
};

struct SessionSteps {
    // Every step at its default.
    SessionSteps();

    // Empties the photo disk cache of the container (default: nothing to
    // empty yet).
    std::function<platform::Future<void>(platform::ProviderContainer&)> photoDiskCachePurge;
    // Deletes every row of the feature tables of the container's local database.
    std::function<platform::Future<void>(platform::ProviderContainer&)> databasePurge;
    // Logs the member out of the push service.
    std::function<platform::Future<void>()> pushLogout;
    // Unregisters direct and web push, with the bearer when there is one.
    std::function<platform::Future<void>(std::optional<std::string> bearer)> directPushLogout;
    // Deletes one member's assessment drafts, grade outbox entries, case
    // draft and upload records from the container's local database,
    // matching the member id exactly. Nothing until the cases' wiring puts
    // the drafts' purge in (addMemberDraftPurgeStep).
    std::function<platform::Future<void>(platform::ProviderContainer&, std::string memberId)> draftPurgeForUser;
    // Starts push registration after a sign-in.
    std::function<platform::Future<void>()> directPushLogin;
    // Takes a pending tapped notification and stashes its route.
    std::function<platform::Future<void>(std::shared_ptr<platform::Preferences> store, std::string accessToken)>
        resolvePendingPushTap;
    // Reports a purge step that failed.
    std::function<void(const std::string& step)> purgeStepFailed;
    // Whether the signed-in shell is on screen (default: what the root
    // widget put in signedInShellShownProvider).
    std::function<bool(platform::ProviderContainer&)> signedInShellMounted;
    // The last resort when the signed-in shell stays on screen (nothing on the desktop).
    std::function<void()> signOutHardReload;
    // Logs the member in to the push service after a password sign-in
    // (`email` only when it holds "@").
    std::function<platform::Future<void>(std::string memberId, std::optional<std::string> email)> pushLogin;
    // When a session expires: keeps the signed-in router's location for
    // after the next sign-in. Nothing until the routers' wiring puts the
    // stash in (addReturnRouteStashStep).
    std::function<void(platform::ProviderContainer& container, platform::Preferences& prefs)> stashReturnRoute;
    // Uploads a profile photo the invite registration staged for this member.
    std::function<platform::Future<void>(platform::ProviderContainer& container, std::string memberId)>
        flushPendingInvitePhoto;

    SessionPurgeSteps purge;

    // -- time limits -----------------------------------------------------------
    platform::Duration logoutStepTimeout;        // 5 s
    platform::Duration directPushLogoutTimeout;  // 3 s
    platform::Duration pendingPushTapTimeout;    // 3 s
    platform::Duration logoutFlipWatchdog;       // 1 s
    platform::Duration logoutTapBudget;          // 20 s
    platform::Duration signOutRoutePoll;         // 50 ms
    // Each credential write while establishing a session waits for the
    // keyring at most this; the session then goes on from memory.
    platform::Duration sessionCredentialWriteLimit;  // 5 s
};

// Kept; the defaults unless overridden at the root.
extern const platform::Provider<std::shared_ptr<const SessionSteps>> sessionStepsProvider;
// The steps `container` holds.
std::shared_ptr<const SessionSteps> sessionStepsOf(platform::ProviderContainer& container);

// Whether the signed-in shell is on screen; the root widget keeps it. Kept.
extern const platform::StateProvider<bool> signedInShellShownProvider;

}  // namespace quorvane
