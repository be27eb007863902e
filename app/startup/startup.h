#pragma once
// The application's start-up: the production entry point's steps and the
// main start-up sequence, each step a function so the order is plain and
// testable. Error reporting is in place before any application code runs;
// the preferences and the window are ready before the first frame; what can
// wait (local database, app version, share channel) starts after the UI is
// mounted.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/async/event_loop.h"
#include "platform/async/future.h"
#include "platform/state/provider_container.h"

namespace platform {
class Preferences;
}

namespace quorvane {

class WindowPreferences;

// -- asset warm-up -------------------------------------------------------------
using AssetManifestLoader = std::function<platform::Future<void>()>;
using WarmUpDelay = std::function<platform::Future<void>(platform::Duration)>;

// Loads the asset manifest with up to 3 attempts, waiting 300 ms and then
// 600 ms between them. True once loaded, false after the last failure.
platform::Future<bool> warmAssetManifest(AssetManifestLoader load, WarmUpDelay wait = {});

// -- the main start-up ------------------------------------------------------------
struct RestoredWindow {
    std::shared_ptr<WindowPreferences> preferences;
    bool fullscreen = false;
};

struct StartupSteps {
    std::function<void()> beginTrace;
    std::function<void()> initBindings;
    std::function<platform::Future<bool>()> warmAssets;
    std::function<platform::Future<void>()> openTypedPreferences;
    std::function<void()> registerCloudFileSource;
    std::function<platform::Future<RestoredWindow>()> restoreWindow;
    std::function<platform::Future<std::shared_ptr<platform::Preferences>>()> openPreferences;
    std::function<void(platform::Preferences&)> sweepInviteDrafts;
    std::function<void()> markRunApp;
    // Mounts the UI under a state container built with these options.
    std::function<void(platform::ProviderContainer::Options)> mountUi;
    std::function<void(std::shared_ptr<platform::Preferences>)> attachNotificationDeepLinkRouter;
    std::function<platform::Future<void>()> openLocalDatabase;
    std::function<void()> loadAppVersion;
    std::function<void()> attachUploadLimitListener;
    std::function<void()> attachSessionExpiryListener;
    std::function<void()> clearImportTemp;
    std::function<void()> attachShareImportChannel;
    // Where developer lines go.
    std::function<void(const std::string&)> log;
    platform::Duration warmUpLimit = std::chrono::seconds(4);
};

// Runs the main start-up; completes once the share channel's attachment has
// begun. The local database opens in a later event.
platform::Future<void> runMainStartup(StartupSteps steps);

// The root container's options: the three overrides in order, no observers,
// and a retry rule that declines every retry.
platform::ProviderContainer::Options rootContainerOptions(std::shared_ptr<platform::Preferences> preferences,
                                                          const RestoredWindow& window);

// -- production ---------------------------------------------------------------------
// The steps of this build: the real services where they exist, neutral
// stand-ins for those that come with later parts of the application.
StartupSteps productionStartupSteps();
// The production entry point's body: trace, toolkit bindings, the router's
// location option, the flavour, then error reporting running `mainStartup`.
platform::Future<void> runProductionEntryPoint(std::function<platform::Future<void>()> mainStartup);

}  // namespace quorvane
