#include "app/services/auth/session/session_end.h"

#include <algorithm>
#include <stdexcept>

#include "app/api/vexo_instance.h"
#include "app/config/root/root_providers.h"
#include "app/core/buses/app_buses.h"
#include "app/services/auth/oauth/oauth_authorize_request.h"
#include "app/services/auth/session/app_wide_providers.h"
#include "app/services/auth/session/auth_repository.h"
#include "app/services/auth/session/session_hooks.h"
#include "app/services/auth/session/session_state.h"
#include "app/services/auth/store/credential_keys.h"
#include "app/services/auth/store/session_preferences.h"
#include "app/services/auth/store/token_refresh_service.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/utils/temporary_files.h"
#include "platform/async/best_effort.h"
#include "platform/async/combinators.h"
#include "platform/prefs/preferences.h"
#include "platform/sentry/sentry.h"
#include "platform/state/providers.h"
#include "platform/ui/share_service.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {

using platform::bestEffort;
using platform::Duration;
using platform::Future;
using platform::makeReadyFuture;
using platform::Preferences;
using platform::ProviderContainer;
using platform::settled;

namespace {

// Set by the first end of an expired session in a container.
const platform::StateProvider<bool> expiredSessionGuardProvider("expiredSessionGuardProvider",
                                                                [](platform::Ref) { return false; },
                                                                platform::Lifetime::kept);

void crumb(const std::string& message) {
    bestEffort("sign-out breadcrumb", [&] {
        platform::sentry::Breadcrumb b;
        b.message = message;
        b.category = "auth";
        platform::sentry::Sentry::addBreadcrumb(std::move(b));
    });
}

void reportStateError(const std::string& text, const std::string& name) {
    bestEffort("sign-out state report", [&] {
        SentryService::instance().captureException(std::make_exception_ptr(std::logic_error(text)),
                                                    reportHint(name, name + "()"));
    });
}

std::shared_ptr<Preferences> preferencesOrNull(ProviderContainer& container) {
    try {
        return platform::read(container, sharedPreferencesProvider);
    } catch (...) {
        return nullptr;
    }
}

// A step of the purge that runs now: its failure is reported by name.
template <class F>
void syncStep(const SessionSteps& steps, const char* name, F&& f) {
    if (!bestEffort(name, f)) bestEffort("purge step report", [&] { steps.purgeStepFailed(name); });
}

// An asynchronous step: started now; the answer never fails, a failure is
// reported by name when it arrives.
Future<void> asyncStep(std::shared_ptr<const SessionSteps> steps, std::string name,
                       std::function<Future<void>()> start) {
    try {
        if (start) {
            Future<void> done = start();
            co_await std::move(done);
        }
    } catch (...) {
        platform::noteIgnoredFailure(name, std::current_exception());
        bestEffort("purge step report", [&] { steps->purgeStepFailed(name); });
    }
}

// Waits at most `limit`; errors and the time-out are noted, not passed on.
Future<void> bounded(Future<void> f, Duration limit, std::string what) {
    return settled("bounded " + what, [&] { return platform::timeout(std::move(f), limit); });
}

Future<void> yieldToLoop() {
    platform::Promise<void> p;
    platform::EventLoop::current().post([p]() mutable { p.setValue(); });
    Future<void> turned = p.future();
    co_await std::move(turned);
}

void signalEnd(ProviderContainer& container) {
    bestEffort("auth status refresh", [&] { platform::invalidate(container, getAuthStatusProvider); });
    bestEffort("session end notice", [] { notifySessionEnded(); });
    bestEffort("report user clear", [] { SentryService::instance().clearUser(); });
}

// The first thing every end of a session does: from here on a late answer,
// a refresh or a fallback leg of the ending session is dropped, and its gRPC
// calls and the refresh in flight are cancelled.
void beginSessionEnd(ProviderContainer& container) {
    bestEffort("session generation", [] { advanceSessionGeneration(); });
    bestEffort("refresh cancel", [&] {
        if (auto service = platform::read(container, tokenRefreshServiceProvider)) service->cancelPending();
    });
}

// The record of kept work outlives every sign-out; each owner leaves it by
// signing out explicitly or by signing in again.
bool survives(const std::string& key) {
    const auto& keys = signOutSurvivingKeys();
    if (std::find(keys.begin(), keys.end(), key) != keys.end()) return true;
    if (key.rfind(kSurvivingKeyPrefix, 0) == 0 || key.rfind(kPracticeHandoffKeyPrefix, 0) == 0) return true;
    return key == kUnsentWorkOwnerKey;
}

void addKeptWorkOwner(Preferences& prefs, const std::optional<std::string>& uid) {
    if (!uid || uid->empty()) return;
    std::vector<std::string> owners = keptUnsentWorkOwners(prefs);
    if (std::find(owners.begin(), owners.end(), *uid) == owners.end()) owners.push_back(*uid);
    setKeptUnsentWorkOwners(prefs, owners).ignore();
}

// True when the record holds someone else's kept work.
bool othersKeepWork(const Preferences& prefs, const std::optional<std::string>& uid) {
    for (const auto& owner : keptUnsentWorkOwners(prefs))
        if (!uid || owner != *uid) return true;
    return false;
}

}  // namespace

const std::vector<std::string>& signOutSurvivingKeys() {
    static const std::vector<std::string> keys = {"IS_FIRST_TIME", "NOTIFICATION_SOFT_PROMPT_SHOWN",
                                                  "NOTIFICATION_PROMPT_DENIED", "NOTIFICATION_PROMPT_SNOOZED_UNTIL",
                                                  "PUSH_DEVICE_OPTED_OUT"};
    return keys;
}

void resetSessionScopedProviders(ProviderContainer& container) {
    std::shared_ptr<const SessionSteps> all = sessionStepsOf(container);
    const SessionPurgeSteps& steps = all->purge;
    if (steps.clearUserDisplayCache) steps.clearUserDisplayCache(container);
    bestEffort("image cache clear", [&] {
        if (steps.clearImageCache) steps.clearImageCache();
    });
    bestEffort("live images clear", [&] {
        if (steps.clearLiveImages) steps.clearLiveImages();
    });
    container.endSessionScope(isAppWideProvider);
}

void resetExpiredSessionGuard(ProviderContainer& container) {
    platform::notifier(container, expiredSessionGuardProvider)->setState(false);
    setDisplacedSessionLatch(false);
}

bool expiredSessionGuardSet(ProviderContainer& container) {
    return platform::read(container, expiredSessionGuardProvider);
}

void clearExpiredSession(ProviderContainer& container, std::string message, bool stashRoute) {
    if (expiredSessionGuardSet(container)) return;
    platform::notifier(container, expiredSessionGuardProvider)->setState(true);
    beginSessionEnd(container);
    // An expiry the REST road did not start (a gRPC call's, the start-up's)
    // cancels the REST requests on their way as that road does, once the
    // expiry has reached its caller: a late answer belongs to no session.
    bestEffort("request cancel", [&] {
        std::weak_ptr<VexoInstance> weak = platform::notifier(container, vexoInstanceProvider(std::nullopt));
        platform::EventLoop::current().post([weak] {
            if (auto rest = weak.lock()) rest->cancelAllRequests("session expired");
        });
    });

    std::shared_ptr<Preferences> prefs = preferencesOrNull(container);
    bool displaced = false;
    try {
        auto service = platform::read(container, tokenRefreshServiceProvider);
        displaced = service && service->takeDisplacedSession().has_value();
    } catch (...) {
        displaced = false;
    }

    if (displaced) {
        // The stored credentials are the other account's: they stay, fenced
        // off by the latch.
        setDisplacedSessionLatch(true);
        PurgeOptions options;
        options.deviceLevel = false;
        purgeSessionData(container, options).ignore();
        signalEnd(container);
        bestEffort("session expiry notice",
                   [&] { appBusesOf(container)->publishSessionExpired(kDisplacedSessionMessage); });
        return;
    }

    if (stashRoute && prefs)
        bestEffort("return route stash", [&] {
            const std::shared_ptr<const SessionSteps> steps = sessionStepsOf(container);
            if (steps->stashReturnRoute) steps->stashReturnRoute(container, *prefs);
        });
    std::optional<std::string> bearer;
    std::optional<std::string> uid;
    if (prefs) {
        bestEffort("bearer read", [&] { bearer = currentBearer(*prefs); });
        bestEffort("member id read", [&] { uid = currentUid(*prefs); });
        for (const char* key : {kAuthenticatedUserId, kAuthenticatedUserToken, kAuthenticatedUserTokenExpiresAt,
                                kAuthenticatedUserRefreshToken, kIsJwtToken})
            bestEffort("credential removal", [&] { prefs->remove(key).ignore(); });
        bestEffort("kept work record", [&] { addKeptWorkOwner(*prefs, uid); });
    }
    PurgeOptions options;
    options.pushBearer = bearer;
    options.keepUnsentWork = true;
    purgeSessionData(container, options).ignore();
    signalEnd(container);
    bestEffort("session expiry notice", [&] { appBusesOf(container)->publishSessionExpired(message); });
}

Future<void> purgeSessionData(ProviderContainer& container, PurgeOptions options) {
    std::shared_ptr<const SessionSteps> all = sessionStepsOf(container);
    const SessionSteps& each = *all;
    const SessionPurgeSteps& steps = all->purge;
    syncStep(each, "session_providers", [&] { resetSessionScopedProviders(container); });
    // A notice of this member's, shown or waiting, is never seen by the next.
    syncStep(each, "notices", [] {
        if (ScaffoldMessengerState* messenger = rootScaffoldMessengerKey.currentState()) messenger->removeAllSnackBars();
    });
    Future<void> photoDiskCache =
        asyncStep(all, "photo_disk_cache", [all, &container] {
        return all->photoDiskCachePurge ? all->photoDiskCachePurge(container) : makeReadyFuture();
    });
    syncStep(each, "pending_oauth_authorize", [] { PendingOAuthAuthorize::clear(); });
    syncStep(each, "pending_social_link", [&] {
        if (steps.forgetPendingSocialLink) steps.forgetPendingSocialLink();
    });
    syncStep(each, "pending_invite_profile_photo", [&] {
        if (steps.forgetPendingInviteProfilePhoto) steps.forgetPendingInviteProfilePhoto();
    });
    syncStep(each, "npi_shared_cache", [&] {
        if (steps.clearNpiSharedCache) steps.clearNpiSharedCache();
    });
    syncStep(each, "pending_oauth_consent", [&] {
        if (steps.forgetPendingOAuthConsent) steps.forgetPendingOAuthConsent();
    });
    syncStep(each, "case_import_drafts", [&] {
        if (steps.clearCaseImportDrafts) steps.clearCaseImportDrafts();
    });
    Future<void> messagingCredential = makeReadyFuture();
    // Staged import photos are the member's: every sign-out removes them.
    asyncStep(all, "instagram_import_temp", steps.clearInstagramImportTemp).ignore();
    if (options.deviceLevel) {
        asyncStep(all, "shared_import_files", steps.clearSharedImportFiles).ignore();
        messagingCredential = asyncStep(all, "imessage_credential", steps.signOutMessagingCredential);
    }
    syncStep(each, "image_cache", [&] {
        if (steps.clearImageCache) steps.clearImageCache();
        if (steps.clearLiveImages) steps.clearLiveImages();
    });
    syncStep(each, "photo_prefetch_cache", [&] {
        if (steps.clearPhotoPrefetchCache) steps.clearPhotoPrefetchCache();
    });
    syncStep(each, "tile_text_cache", [&] {
        if (steps.clearTileTextCache) steps.clearTileTextCache();
    });
    syncStep(each, "share_copies", [] { platform::ShareService::removePrivateFiles(); });
    // Crops, drawings and edited copies of photos; kept with the member's
    // unsent work, which may still refer to them.
    if (!options.keepUnsentWork) syncStep(each, "temporary_files", [] { removeTemporaryFiles(); });
    syncStep(each, "photo_decoder", [&] {
        if (steps.invalidatePhotoDecoder) steps.invalidatePhotoDecoder(container);
    });
    if (options.deviceLevel && !options.keepUnsentWork) {
        Future<void> database = asyncStep(all, "local_database", [all, &container] {
            return all->databasePurge ? all->databasePurge(container) : makeReadyFuture();
        });
        co_await std::move(database);
    }
    if (options.deviceLevel && options.signOutOfPush) {
        Future<void> push = asyncStep(all, "push_logout", all->pushLogout);
        co_await std::move(push);
        std::optional<std::string> bearer = options.pushBearer;
        Future<void> directPush = asyncStep(all, "direct_push_logout", [all, bearer]() -> Future<void> {
            return platform::timeout(all->directPushLogout(bearer), all->directPushLogoutTimeout);
        });
        co_await std::move(directPush);
    }
    co_await std::move(photoDiskCache);
    co_await std::move(messagingCredential);
}

LocalSignOut signOutThisDevice(ProviderContainer& container, bool keepUnsentWork) {
    beginSessionEnd(container);
    bestEffort("request cancel", [&] { platform::notifier(container, vexoInstanceProvider(std::nullopt))->cancelAllRequests(); });

    std::shared_ptr<Preferences> prefs = preferencesOrNull(container);
    std::optional<std::string> uid;
    bool othersKept = false;
    if (prefs) {
        bestEffort("member id read", [&] { uid = currentUid(*prefs); });
        bestEffort("kept work read", [&] { othersKept = othersKeepWork(*prefs, uid); });
    }

    PurgeOptions options;
    options.signOutOfPush = false;
    // Another member's kept drafts and crops stay on the device for them.
    options.keepUnsentWork = keepUnsentWork || othersKept;
    Future<void> purge = settled(purgeSessionData(container, options), "session purge");

    std::vector<Future<void>> removals;
    if (prefs) {
        auto removeKey = [&](const std::string& key) {
            bestEffort("key removal", [&] { removals.push_back(settled(prefs->remove(key), "key removal")); });
        };
        for (const char* key : {kAuthenticatedUserId, kAuthenticatedUserToken, kAuthenticatedUserTokenExpiresAt,
                                kAuthenticatedUserRefreshToken})
            removeKey(key);
        std::vector<std::string> keys;
        bestEffort("key listing", [&] { keys = prefs->getKeys(); });
        for (const auto& key : keys)
            if (!survives(key)) removeKey(key);
        if (keepUnsentWork) {
            bestEffort("kept work record", [&] { addKeptWorkOwner(*prefs, uid); });
        } else if (uid) {
            // An explicit sign-out deletes the member's own kept work.
            bestEffort("kept work record", [&] {
                std::vector<std::string> owners = keptUnsentWorkOwners(*prefs);
                if (std::erase(owners, *uid) == 0) return;
                removals.push_back(settled(setKeptUnsentWorkOwners(*prefs, owners), "kept work record"));
            });
        }
    }
    Future<void> credentialRemoval = settled(platform::allOf(std::move(removals)), "credential removal");

    signalEnd(container);
    resetExpiredSessionGuard(container);
    crumb("logout: local sign-out done");
    return LocalSignOut{std::move(credentialRemoval), std::move(purge)};
}

Future<void> logout(ProviderContainer& container, bool keepUnsentWork) {
    std::shared_ptr<const SessionSteps> steps = sessionStepsOf(container);
    std::shared_ptr<Preferences> prefs = preferencesOrNull(container);
    std::optional<std::string> refreshToken, uid, bearer;
    try {
        if (prefs) {
            refreshToken = currentRefreshToken(*prefs);
            uid = currentUid(*prefs);
            bearer = currentBearer(*prefs);
        }
    } catch (...) {
        platform::noteIgnoredFailure("sign-out credential read", std::current_exception());
    }
    beginSessionEnd(container);

    Future<void> pushUnregistration = makeReadyFuture();
    bestEffort("push unregistration", [&] {
        pushUnregistration = bounded(steps->directPushLogout(bearer), steps->directPushLogoutTimeout, "push unregistration");
    });

    Future<void> turned = yieldToLoop();
    co_await std::move(turned);

    LocalSignOut local = signOutThisDevice(container, keepUnsentWork);
    Future<void> removed = bounded(local.credentialRemoval, steps->logoutStepTimeout, "credential removal");
    co_await std::move(removed);

    Future<void> draftPurge = makeReadyFuture();
    if (uid && !keepUnsentWork)
        bestEffort("draft purge", [&] { draftPurge = bounded(steps->draftPurgeForUser(container, *uid), steps->logoutStepTimeout, "draft purge"); });

    Future<void> unregistered = settled(std::move(pushUnregistration), "push unregistration");
    co_await std::move(unregistered);

    std::exception_ptr revokeError;
    try {
        auto repository = platform::read(container, authRepositoryProvider);
        Future<bool> revoke = repository->signOut(refreshToken);
        Future<bool> revoked = platform::timeout(std::move(revoke), steps->logoutStepTimeout);
        co_await std::move(revoked);
    } catch (...) {
        revokeError = std::current_exception();
    }

    Future<void> purged = bounded(local.purge, steps->logoutStepTimeout, "session purge");
    co_await std::move(purged);
    Future<void> draftsGone = settled(std::move(draftPurge), "draft purge");
    co_await std::move(draftsGone);
    if (revokeError) std::rethrow_exception(revokeError);
}

const platform::FutureProvider<std::monostate> logoutProvider(
    "logoutProvider", [](platform::Ref ref) -> Future<std::monostate> {
        ProviderContainer& container = ref.container();
        Future<void> done = logout(container);
        co_await std::move(done);
        co_return std::monostate{};
    });

Future<void> runLogoutFromTap(ProviderContainer& container, bool keepUnsentWork) {
    crumb("logout: confirmed");
    std::shared_ptr<const SessionSteps> steps = sessionStepsOf(container);

    // Held until the sign-out settled, so the provider is not released
    // while its sign-out runs.
    platform::ProviderSubscription keep;
    Future<void> signOut = makeReadyFuture();
    try {
        if (keepUnsentWork) {
            signOut = logout(container, true);
        } else {
            keep = platform::listen(container, logoutProvider,
                                    [](const platform::AsyncValue<std::monostate>*,
                                       const platform::AsyncValue<std::monostate>&) {});
            signOut = platform::readFuture(container, logoutProvider).then([](const std::monostate&) {});
        }
    } catch (...) {
        signOut = makeReadyFuture();
    }
    Future<void> signedOutOrFailed = settled(signOut, "sign-out");

    std::vector<Future<void>> race;
    race.push_back(signedOutOrFailed);
    race.push_back(platform::delay(steps->logoutFlipWatchdog));
    Future<void> firstDone = platform::firstOf(std::move(race));
    co_await std::move(firstDone);

    bool signedOut = true;
    try {
        signedOut = platform::read(container, getAuthStatusProvider) == AuthStatus::unauthenticated;
    } catch (...) {
        signedOut = true;
    }
    if (!signedOut) {
        crumb("logout: watchdog forcing local sign-out");
        bestEffort("forced sign-out", [&] {
            LocalSignOut forced = signOutThisDevice(container, keepUnsentWork);
            forced.credentialRemoval.ignore();
            forced.purge.ignore();
            bounded(steps->directPushLogout(std::nullopt), steps->directPushLogoutTimeout, "push unregistration")
                .ignore();
        });
        reportStateError("logout did not sign the device out; forced by watchdog", "runLogoutFromTap");
    }

    Future<void> shown = settled("sign-in page", [&] { return ensureSignInPageShown(container); });
    co_await std::move(shown);
    Future<void> finished = bounded(signedOutOrFailed, steps->logoutTapBudget, "sign-out");
    co_await std::move(finished);
    keep.close();
}

namespace {

// Polls until the signed-in shell is gone, for 1.5 s of counted time.
Future<bool> waitUntilShellGone(ProviderContainer& container, std::shared_ptr<const SessionSteps> steps) {
    Duration elapsed{0};
    for (;;) {
        bool mounted = false;
        try {
            mounted = steps->signedInShellMounted && steps->signedInShellMounted(container);
        } catch (...) {
            mounted = false;
        }
        if (!mounted) co_return true;
        if (elapsed >= std::chrono::milliseconds(1500)) co_return false;
        Future<void> poll = platform::delay(steps->signOutRoutePoll);
        co_await std::move(poll);
        elapsed += steps->signOutRoutePoll;
    }
}

}  // namespace

Future<bool> ensureSignInPageShown(ProviderContainer& container) {
    try {
        std::shared_ptr<const SessionSteps> steps = sessionStepsOf(container);
        Future<bool> first = waitUntilShellGone(container, steps);
        if (co_await std::move(first)) co_return true;
        crumb("logout: signed out but the signed-in shell is still mounted");
        reportStateError("signed out but the signed-in shell stayed on screen", "ensureSignInPageShown");
        notifySessionEnded();
        appRemountEpoch().increment();
        Future<bool> second = waitUntilShellGone(container, steps);
        if (co_await std::move(second)) co_return true;
        crumb("logout: remount did not help, reloading to /login");
        if (steps->signOutHardReload) steps->signOutHardReload();
        co_return false;
    } catch (...) {
        co_return false;
    }
}

std::vector<std::string> keptUnsentWorkOwners(const Preferences& store) {
    std::vector<std::string> owners;
    std::optional<std::string> text = store.getString(kUnsentWorkOwnerKey);
    if (!text) return owners;
    std::size_t from = 0;
    while (from < text->size()) {
        std::size_t to = text->find('\n', from);
        if (to == std::string::npos) to = text->size();
        if (to > from) owners.push_back(text->substr(from, to - from));
        from = to + 1;
    }
    return owners;
}

Future<bool> setKeptUnsentWorkOwners(Preferences& store, const std::vector<std::string>& owners) {
    if (owners.empty()) return store.remove(kUnsentWorkOwnerKey);
    std::string text;
    for (const auto& owner : owners) {
        if (!text.empty()) text += '\n';
        text += owner;
    }
    return store.setString(kUnsentWorkOwnerKey, text);
}

Future<void> settleKeptUnsentWork(ProviderContainer&, std::shared_ptr<Preferences> store, std::string memberId) {
    if (!store || memberId.empty()) co_return;
    std::vector<std::string> owners;
    bestEffort("kept work owner read", [&] { owners = keptUnsentWorkOwners(*store); });
    // The member's own work resumes; every other member's stays theirs.
    if (std::erase(owners, memberId) == 0) co_return;
    auto writeRecord = [store, owners] { return setKeptUnsentWorkOwners(*store, owners); };
    Future<void> written = settled("kept work record", std::move(writeRecord));
    co_await std::move(written);
}

}  // namespace quorvane
