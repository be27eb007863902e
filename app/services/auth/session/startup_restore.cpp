#include "app/services/auth/session/startup_restore.h"

#include "app/config/root/root_providers.h"
#include "app/core/startup_trace/journey_trace.h"
#include "app/services/auth/session/auth_controller.h"
#include "app/services/auth/session/session_end.h"
#include "app/services/auth/session/session_state.h"
#include "app/services/auth/store/credential_keys.h"
#include "app/services/auth/store/session_refresh_coordinator.h"
#include "app/services/auth/store/token_refresh_service.h"
#include "platform/prefs/preferences.h"
#include "platform/state/providers.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {

using platform::Future;

Future<StartupSessionOutcome> restoreStartupSession(platform::ProviderContainer& container) {
    if (platform::read(container, getAuthStatusProvider) != AuthStatus::expired)
        co_return StartupSessionOutcome::notNeeded;
    std::shared_ptr<platform::Preferences> store = platform::read(container, sharedPreferencesProvider);
    std::optional<std::string> refreshToken = store->getString(kAuthenticatedUserRefreshToken);
    if (!refreshToken || refreshToken->empty()) co_return StartupSessionOutcome::failed;

    std::shared_ptr<TokenRefreshService> service = platform::read(container, tokenRefreshServiceProvider);
    std::function<Future<bool>()> action = [service] { return service->refresh(); };
    Future<bool> refresh = sessionRefreshCoordinator().run(std::move(action));
    bool refreshed = co_await std::move(refresh);
    if (refreshed) {
        Future<void> pushTap = resolvePendingPushTapBounded(container, store, store->getString(kAuthenticatedUserToken));
        co_await std::move(pushTap);
        platform::invalidate(container, getAuthStatusProvider);
        co_return StartupSessionOutcome::refreshed;
    }
    if (service->lastFailure() == TokenRefreshFailure::refreshTokenRejected)
        clearExpiredSession(container, kStartupSessionExpiredMessage, false);
    co_return StartupSessionOutcome::failed;
}

const platform::FutureProvider<StartupSessionOutcome> startupSessionRestoreProvider(
    "startupSessionRestoreProvider",
    [](platform::Ref ref) -> Future<StartupSessionOutcome> {
        platform::ProviderContainer& container = ref.container();
        JourneyTrace::instance().mark(JourneyMark::authRestoreStart);
        std::exception_ptr failure;
        StartupSessionOutcome outcome = StartupSessionOutcome::failed;
        try {
            Future<StartupSessionOutcome> restored = restoreStartupSession(container);
            outcome = co_await std::move(restored);
        } catch (...) {
            failure = std::current_exception();
        }
        JourneyTrace::instance().mark(JourneyMark::authRestoreEnd);
        if (failure) std::rethrow_exception(failure);
        co_return outcome;
    },
    platform::Lifetime::kept);

}  // namespace quorvane
