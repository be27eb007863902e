#include "app/services/auth/session/session_rest_hooks.h"

#include "app/api/grpc_remote_flags.h"
#include "app/api/rest_session_hooks.h"
#include "app/api/vexo_instance.h"
#include "app/config/root/app_version.h"
#include "app/core/startup_trace/startup_api_counter.h"
#include "app/services/auth/session/session_end.h"
#include "app/services/auth/session/session_state.h"
#include "app/services/auth/store/credential_hooks.h"
#include "app/services/error_reporting/diagnostics_service.h"
#include "platform/state/providers.h"

namespace quorvane {

std::shared_ptr<const RestSessionHooks> makeRestSessionHooks(platform::ProviderContainer& container) {
    auto hooks = std::make_shared<RestSessionHooks>();
    fillCredentialHooks(*hooks, container);
    platform::ProviderContainer* c = &container;
    hooks->clearExpiredSession = [c] { clearExpiredSession(*c); };
    hooks->sessionGeneration = [] { return sessionGeneration(); };
    hooks->sessionCancelToken = [] { return sessionCancelToken(); };
    hooks->recordApiError = [c](const std::string& path, const std::string& method,
                                const std::vector<std::string>& bodyKeys, int status) {
        platform::notifier(*c, diagnosticsServiceProvider)->recordApiError(path, method, bodyKeys, status);
    };
    hooks->appVersion = [] { return AppVersion::text(); };
    hooks->makeStartupApiCounter = []() -> std::shared_ptr<platform::Interceptor> {
        return std::make_shared<StartupApiCounter>();
    };
    return hooks;
}

std::vector<platform::ProviderOverride> sessionRootOverrides() {
    std::vector<platform::ProviderOverride> overrides;
    overrides.push_back(restSessionHooksProvider.overrideWith(
        [](platform::Ref ref) { return makeRestSessionHooks(ref.container()); }));
    overrides.push_back(remoteFlagsSessionStateProvider.overrideWith([](platform::Ref ref) {
        // Rebuilt at every session end, also when the status reads the same.
        std::uint64_t id = sessionEndedSignal().addListener([ref](std::uint64_t) { ref.invalidateSelf(); });
        ref.onDispose([id] { sessionEndedSignal().removeListener(id); });
        bool signedIn = ref.watch(getAuthStatusProvider) == AuthStatus::authenticated;
        return RemoteFlagsSessionState{signedIn, sessionEndedSignal().value()};
    }));
    return overrides;
}

}  // namespace quorvane
