#include "app/services/auth/store/credential_hooks.h"

#include "app/api/rest_session_hooks.h"
#include "app/config/root/root_providers.h"
#include "app/services/auth/store/auth_failure_reporter.h"
#include "app/services/auth/store/session_preferences.h"
#include "app/services/auth/store/session_refresh_coordinator.h"
#include "app/services/auth/store/token_refresh_service.h"
#include "platform/prefs/preferences.h"
#include "platform/state/provider_container.h"
#include "platform/state/providers.h"

namespace quorvane {

namespace {

using StoreOf = std::function<std::shared_ptr<platform::Preferences>()>;
using ServiceOf = std::function<std::shared_ptr<TokenRefreshService>()>;

void fill(RestSessionHooks& hooks, StoreOf store, ServiceOf service) {
    hooks.currentBearer = [store]() -> std::optional<std::string> {
        auto s = store();
        return s ? currentBearer(*s) : std::nullopt;
    };
    hooks.displacedSessionLatched = [] { return displacedSessionLatched(); };
    hooks.refreshThroughOutage = [service]() -> platform::Future<bool> {
        auto s = service();
        if (!s) return platform::makeReadyFuture(false);
        return refreshThroughOutage(std::move(s));
    };
    hooks.lastRefreshFailureUnavailable = [service] {
        auto s = service();
        return s && s->lastFailureUnavailable();
    };
    hooks.reportTokenRefreshFailure = [](RestSessionHooks::AuthFailure reason, int status) {
        AuthFailureReporter::instance().report(AuthFailureKind::tokenRefresh,
                                               reason == RestSessionHooks::AuthFailure::rejectedAfterRefresh
                                                   ? AuthFailureReason::rejectedAfterRefresh
                                                   : AuthFailureReason::malformedResponse,
                                               status);
    };
}

}  // namespace

void fillCredentialHooks(RestSessionHooks& hooks, platform::ProviderContainer& container) {
    platform::ProviderContainer* c = &container;
    fill(
        hooks, [c] { return platform::read(*c, sharedPreferencesProvider); },
        [c] { return platform::read(*c, tokenRefreshServiceProvider); });
}

void fillCredentialHooks(RestSessionHooks& hooks, std::shared_ptr<platform::Preferences> store,
                         std::shared_ptr<TokenRefreshService> service) {
    fill(
        hooks, [store] { return store; }, [service] { return service; });
}

}  // namespace quorvane
