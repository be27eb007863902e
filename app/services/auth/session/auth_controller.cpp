#include "app/services/auth/session/auth_controller.h"

#include <array>
#include <stdexcept>

#include "app/config/root/root_providers.h"
#include "app/core/buses/app_buses.h"
#include "app/models/user/user_model.h"
#include "app/services/auth/session/auth_repository.h"
#include "app/services/auth/session/session_end.h"
#include "app/services/auth/session/session_hooks.h"
#include "app/services/auth/session/session_state.h"
#include "app/services/auth/store/credential_keys.h"
#include "app/services/auth/store/secure_credential_preferences.h"
#include "app/services/auth/store/session_preferences.h"
#include "app/services/error_reporting/sentry_service.h"
#include "platform/async/best_effort.h"
#include "platform/async/combinators.h"
#include "platform/prefs/preferences.h"
#include "platform/sentry/stack_trace.h"
#include "platform/async/errors.h"
#include "platform/state/providers.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {

using namespace std::chrono_literals;
using platform::Future;
using platform::Preferences;
using platform::ProviderContainer;

namespace {

std::uint64_t pushTapCounter = 0;

// The credential keys in the order a failed sign-in puts them back.
constexpr std::array<const char*, 4> kSnapshotOrder = {kAuthenticatedUserToken, kAuthenticatedUserRefreshToken,
                                                       kAuthenticatedUserId, kAuthenticatedUserTokenExpiresAt};

struct Snapshot {
    std::array<std::optional<std::string>, 4> values;
};

Snapshot snapshotOf(const Preferences& store) {
    Snapshot s;
    for (std::size_t i = 0; i < kSnapshotOrder.size(); ++i) {
        platform::bestEffort("session snapshot read", [&] { s.values[i] = store.getString(kSnapshotOrder[i]); });
    }
    return s;
}

// Puts back the snapshot where the value is still the one this sign-in wrote.
void restoreSnapshot(Preferences& store, const Snapshot& before, const std::array<std::string, 4>& written) {
    for (std::size_t i = 0; i < kSnapshotOrder.size(); ++i) {
        platform::bestEffort("session snapshot restore", [&] {
            const char* key = kSnapshotOrder[i];
            std::optional<std::string> now = store.getString(key);
            if (now == before.values[i]) return;
            if (now != written[i]) return;
            if (before.values[i])
                store.setString(key, *before.values[i]).ignore();
            else
                store.remove(key).ignore();
        });
    }
}

// A bounded credential write; true when the keyring let it wait too long.
Future<bool> writeCredential(std::shared_ptr<Preferences> store, std::string key, std::string value,
                             platform::Duration limit) {
    Future<CredentialWrite> write = writeCredentialBounded(*store, key, std::move(value), limit);
    CredentialWrite outcome = co_await std::move(write);
    co_return outcome == CredentialWrite::timedOut;
}

Future<std::optional<UserModel>> fetchWithRetries(MemberFetcher fetch, std::string memberId) {
    static constexpr std::array<platform::Duration, 3> kWaits = {500ms, 1000ms, 2000ms};
    Future<std::optional<UserModel>> first = fetch(memberId);
    std::optional<UserModel> member = co_await std::move(first);
    for (std::size_t i = 0; !member && i < kWaits.size(); ++i) {
        Future<void> wait = platform::delay(kWaits[i]);
        co_await std::move(wait);
        Future<std::optional<UserModel>> again = fetch(memberId);
        member = co_await std::move(again);
    }
    co_return member;
}

Future<void> establishingSteps(ProviderContainer& container, std::shared_ptr<Preferences> store, AuthResult result,
                               MemberFetcher fetchMember, std::optional<std::string> openFor) {
    const std::string expiry = tokenExpiryText(result.authenticatedUserTokenExpiresAt);
    std::shared_ptr<const SessionSteps> steps = sessionStepsOf(container);
    const platform::Duration limit = steps->sessionCredentialWriteLimit;
    // 1. The next request already carries the new bearer.
    Future<bool> firstToken = writeCredential(store, kAuthenticatedUserToken, result.authenticatedUserToken, limit);
    Future<bool> firstRefresh = writeCredential(store, kAuthenticatedUserRefreshToken,
                                                result.authenticatedUserRefreshToken, limit);

    // 2, 3.
    Future<std::optional<UserModel>> fetched = fetchWithRetries(fetchMember, result.authenticatedUserId);
    std::optional<UserModel> member = co_await std::move(fetched);
    if (!member) throw std::runtime_error("Login failed, unable to fetch user");
    const std::string memberId = member->id.value_or("");

    // 4.
    std::vector<Future<bool>> writes;
    writes.push_back(writeCredential(store, kAuthenticatedUserId, memberId, limit));
    writes.push_back(writeCredential(store, kAuthenticatedUserToken, result.authenticatedUserToken, limit));
    writes.push_back(writeCredential(store, kAuthenticatedUserTokenExpiresAt, expiry, limit));
    writes.push_back(store->setBool(kResetPassKey, member->resetPass).then([](bool) { return false; }));
    writes.push_back(store->setBool(kIsJwtToken, true).then([](bool) { return false; }));
    Future<std::vector<bool>> together = platform::allOf(std::move(writes));
    std::vector<bool> stalled = co_await std::move(together);
    Future<bool> refreshAgain = writeCredential(store, kAuthenticatedUserRefreshToken,
                                                result.authenticatedUserRefreshToken, limit);
    bool memoryOnly = co_await std::move(refreshAgain);
    for (bool s : stalled) memoryOnly = memoryOnly || s;
    for (Future<bool>* f : {&firstToken, &firstRefresh})
        if (f->isReady() && f->hasValue()) memoryOnly = memoryOnly || f->get();
    Future<void> settle = platform::delay(50ms);
    co_await std::move(settle);

    // 5.
    if (currentUid(*store) != std::optional<std::string>(memberId) || memberId.empty())
        throw std::runtime_error("Failed to persist UID - storage verification failed");
    // Not an expiry: the expiry messages' repeat window must not swallow it.
    if (memoryOnly) appBusesOf(container)->publishSessionNotice(kMemoryOnlySessionMessage);

    // 6.
    platform::bestEffort("push registration", [&] { steps->directPushLogin().ignore(); });
    // The unsent work another member left on this device goes now.
    Future<void> keptWork = settleKeptUnsentWork(container, store, memberId);
    co_await std::move(keptWork);
    // 7, 8. A new member's session starts from nothing; the member whose
    // session is open (signing in again after a password change) keeps it.
    if (openFor != std::optional<std::string>(memberId)) resetSessionScopedProviders(container);
    Future<void> photoCache = platform::settled("photo disk cache purge", [&] { return steps->photoDiskCachePurge(container); });
    co_await std::move(photoCache);
    // 9.
    resetExpiredSessionGuard(container);
    // 10.
    platform::bestEffort("invite photo upload", [&] { steps->flushPendingInvitePhoto(container, memberId).ignore(); });
    // 11.
    Future<void> pushTap = resolvePendingPushTapBounded(container, store, result.authenticatedUserToken);
    co_await std::move(pushTap);
    // 12.
    platform::invalidate(container, getAuthStatusProvider);
}

std::shared_ptr<Preferences> preferencesOf(ProviderContainer& container) {
    auto prefs = platform::read(container, sharedPreferencesProvider);
    if (!prefs) throw std::logic_error("no preferences");
    return prefs;
}

}  // namespace

Future<void> establishSession(ProviderContainer& container, AuthResult result, MemberFetcher fetchMember) {
    std::shared_ptr<Preferences> store = preferencesOf(container);
    const bool wasLatched = displacedSessionLatched();
    const Snapshot before = snapshotOf(*store);
    // The member whose session is open now, if any.
    std::optional<std::string> openFor;
    if (!wasLatched && authStatusFromPrefs(*store) == AuthStatus::authenticated) openFor = currentUid(*store);
    // The new session's generation starts before its first credential is
    // written: whatever the previous one started is dropped from here on.
    advanceSessionGeneration();
    setDisplacedSessionLatch(false);
    std::exception_ptr failure;
    try {
        Future<void> steps = establishingSteps(container, store, result, std::move(fetchMember), openFor);
        co_await std::move(steps);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    const std::array<std::string, 4> written = {result.authenticatedUserToken, result.authenticatedUserRefreshToken,
                                                result.authenticatedUserId,
                                                tokenExpiryText(result.authenticatedUserTokenExpiresAt)};
    restoreSnapshot(*store, before, written);
    if (wasLatched) setDisplacedSessionLatch(true);
    std::rethrow_exception(failure);
}

std::uint64_t pushTapGeneration() { return pushTapCounter; }

Future<void> resolvePendingPushTapBounded(ProviderContainer& container, std::shared_ptr<Preferences> store,
                                          std::optional<std::string> accessToken) {
    if (!accessToken || accessToken->empty()) co_return;
    try {
        std::shared_ptr<const SessionSteps> steps = sessionStepsOf(container);
        Future<void> resolved =
            platform::timeout(steps->resolvePendingPushTap(store, *accessToken), steps->pendingPushTapTimeout);
        co_await std::move(resolved);
    } catch (const platform::TimeoutError&) {
        ++pushTapCounter;
    } catch (...) {
        platform::noteIgnoredFailure("pending push tap", std::current_exception());
    }
}

AuthControllerState AuthController::build() {
    authRepository_ = ref().read(authRepositoryProvider);
    userRepository_ = ref().read(memberFetcherProvider);
    sharedPref_ = ref().read(sharedPreferencesProvider);
    return AuthControllerState::data(std::monostate{});
}

Future<void> AuthController::login(std::string email, std::string password) {
    auto self = shared_from_this();
    Running running(running_);
    ProviderContainer& container = ref().container();
    setState(AuthControllerState::loading());
    std::exception_ptr failure;
    try {
        Future<std::optional<AuthResult>> signedIn = authRepository_->signIn(email, password);
        std::optional<AuthResult> result = co_await std::move(signedIn);
        if (!result) throw std::runtime_error("Login failed.");
        Future<void> established = establishSession(container, *result, userRepository_);
        co_await std::move(established);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    platform::bestEffort("sign-in failure report", [&] {
        SentryService::instance().captureException(
            std::make_exception_ptr(std::runtime_error("[AuthController] - login - Error: " + platform::describeError(failure))),
            reportHint("AuthController", "login()"),
            platform::sentry::captureStackTrace());
    });
    if (mounted()) setState(AuthControllerState::error(failure));
}

Future<void> AuthController::reauthenticate(std::string email, std::string password) {
    auto self = shared_from_this();
    ProviderContainer& container = ref().container();
    Future<std::optional<AuthResult>> signedIn = authRepository_->signIn(email, password);
    std::optional<AuthResult> result = co_await std::move(signedIn);
    if (!result) throw std::logic_error("Sign-in after the password change failed.");
    Future<void> established = establishSession(container, *result, userRepository_);
    co_await std::move(established);
}

const platform::NotifierProvider<AuthController> authControllerProvider("authControllerProvider");

}  // namespace quorvane
