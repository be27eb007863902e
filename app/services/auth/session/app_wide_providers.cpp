#include "app/services/auth/session/app_wide_providers.h"

#include "platform/state/provider_container.h"

namespace quorvane {

const std::set<std::string>& appWideProviderNames() {
    static const std::set<std::string> names = {
        // Theme, the desktop's settings and the window.
        "themeProvider", "platformBrightnessProvider", "currentThemeBrightnessProvider", "darkPreferenceProvider",
        "reducedMotionProvider", "windowPreferencesProvider", "fullscreenProvider", "sidebarCollapsedProvider",
        // Preferences and the database holder.
        "sharedPreferencesProvider", "localDatabaseProvider",
        // Flags.
        "grpcFlagSourceProvider", "grpcRemoteFlagsProvider", "remoteFlagsSessionStateProvider", "grpcModeProvider",
        "grpcAnyAreaOnProvider",
        // The image caches' process parts (their contents are purged by their own steps).
        "photoDiskCacheProvider", "imagingCapabilityProbeProvider", "imagingPipelineCapabilityProvider",
        "screenCropEngineProvider", "enhancePreviewServiceProvider", "imageViewSourcesProvider",
        // The transport: its clients cancel their requests at the session end.
        "apiConfigProvider", "restSessionHooksProvider", "vexoInstanceProvider", "tokenRefreshServiceProvider",
        "grpcTransportConfigProvider", "grpcEndpointsProvider", "grpcChannelsProvider", "grpcAuthInterceptorProvider",
        "grpcCallObserverProvider", "restFallbackProvider", "realtimeAuthProvider",
        "pollingConnectivitySourceProvider", "appLifecycleSourceProvider",
        // The session machinery, which runs across the change of member.
        "sessionStepsProvider", "expiredSessionGuardProvider", "getAuthStatusProvider", "authControllerProvider",
        "authRepositoryProvider", "logoutProvider", "startupSessionRestoreProvider", "startupWorkReleasedProvider",
        "signedInShellShownProvider", "userActivityTrackerProvider",
        // The shell: its buses, router state and window layers live as long as the window.
        "appBusesProvider", "appRouterStateProvider", "floatingLauncherSuppressionProvider", "fullScreenHoldProvider",
        // The profile photo reminder, once closed, stays closed until the program ends.
        "profilePhotoPromptDismissedProvider",
        // Once per run of the program: the about-you flow is offered at most once, whoever signs in.
        "aboutYouHandledThisSessionProvider",
    };
    return names;
}

bool isAppWideProvider(const platform::ProviderDefBase& def) {
    const auto& names = appWideProviderNames();
    if (names.count(def.name)) return true;
    return !def.familyName.empty() && names.count(def.familyName) > 0;
}

}  // namespace quorvane
