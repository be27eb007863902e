#include "app/startup/startup.h"

#include "app/config/root/logger.h"
#include "app/config/root/root_providers.h"
#include "platform/async/combinators.h"
#include "platform/prefs/preferences.h"
#include "platform/async/errors.h"
#include "platform/state/providers.h"

namespace quorvane {

using namespace platform;
using namespace std::chrono_literals;

namespace {

template <class F>
void runStep(const F& f) {
    if (f) f();
}

}  // namespace

Future<bool> warmAssetManifest(AssetManifestLoader load, WarmUpDelay wait) {
    constexpr int kAttempts = 3;
    Duration pause = 300ms;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        std::exception_ptr failure;
        try {
            auto pendingLoad = load();
            co_await std::move(pendingLoad);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) co_return true;
        debugPrint("[assets] manifest load failed (attempt " + std::to_string(attempt) + "/" +
                   std::to_string(kAttempts) + "): " + platform::describeError(failure));
        if (attempt == kAttempts) break;
        auto pendingPause = wait ? wait(pause) : delay(pause);
        co_await std::move(pendingPause);
        pause *= 2;
    }
    co_return false;
}

ProviderContainer::Options rootContainerOptions(std::shared_ptr<Preferences> preferences, const RestoredWindow& window) {
    ProviderContainer::Options options;
    options.overrides.push_back(sharedPreferencesProvider.overrideWithValue(std::move(preferences)));
    options.overrides.push_back(windowPreferencesProvider.overrideWithValue(window.preferences));
    options.overrides.push_back(fullscreenProvider.overrideWithValue(window.fullscreen));
    options.observers.clear();
    options.retry = [](int, std::exception_ptr) -> std::optional<Duration> { return std::nullopt; };
    return options;
}

Future<void> runMainStartup(StartupSteps steps) {
    std::function<void(const std::string&)> sink = steps.log;
    auto log = [sink](const std::string& line) {
        if (sink) sink(line);
    };
    // 1
    runStep(steps.beginTrace);
    runStep(steps.initBindings);
    // 2: started, not waited for
    Future<bool> warmUp = steps.warmAssets ? steps.warmAssets() : makeReadyFuture(false);
    // 3
    if (steps.openTypedPreferences) {
        auto pendingTyped = steps.openTypedPreferences();
        co_await std::move(pendingTyped);
    }
    // 4
    runStep(steps.registerCloudFileSource);
    // 5
    RestoredWindow window;
    if (steps.restoreWindow) {
        auto pendingWindow = steps.restoreWindow();
        window = co_await std::move(pendingWindow);
    }
    // 6
    std::shared_ptr<Preferences> preferences;
    if (steps.openPreferences) {
        auto pendingPreferences = steps.openPreferences();
        preferences = co_await std::move(pendingPreferences);
    }
    // 7
    if (steps.sweepInviteDrafts && preferences) steps.sweepInviteDrafts(*preferences);
    // 8: at most the limit; a time-out counts as a failed warm-up
    auto pendingWarmed = timeoutOr(warmUp, steps.warmUpLimit, [] { return false; });
    bool warmed = co_await std::move(pendingWarmed);
    (void)warmed;
    // 9
    runStep(steps.markRunApp);
    // 10, 11
    if (steps.mountUi) steps.mountUi(rootContainerOptions(preferences, window));
    // 12
    if (steps.attachNotificationDeepLinkRouter) steps.attachNotificationDeepLinkRouter(preferences);
    // 13: a separate event, after this function has returned
    if (steps.openLocalDatabase) {
        auto open = steps.openLocalDatabase;
        EventLoop::current().post([open, log]() {
            Future<void> f;
            try {
                f = open();
            } catch (...) {
                f = Future<void>::failed(std::current_exception());
            }
            f.catchError([log](std::exception_ptr e) { log("[main] local database unavailable: " + platform::describeError(e)); })
                .ignore();
        });
    }
    // 14
    runStep(steps.loadAppVersion);
    // 15
    runStep(steps.attachUploadLimitListener);
    runStep(steps.attachSessionExpiryListener);
    // 16, 17
    runStep(steps.clearImportTemp);
    runStep(steps.attachShareImportChannel);
}

}  // namespace quorvane
