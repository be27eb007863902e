#pragma once
// The gate around the application: with the build's update check on, it
// asks the release manifest at start-up (waiting at most 3 s) and blocks a
// version below the manifest's minimum with an "Update required" screen;
// it checks again every 6 hours and offers a newer release in a banner.
// With the check off (the default) the application shows at once.
#include <gtkmm/bin.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/startup/desktop_update.h"
#include "platform/async/event_loop.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace platform {
class ProviderContainer;
class Vexo;
}  // namespace platform

namespace quorvane {

class RootThemeBinding;

// The build's settings of the check: its switch, the manifest's address and
// the host releases may be downloaded from.
struct DesktopUpdateSettings {
    bool enabled = false;
    std::string manifestUrl;
    std::string downloadHost;
    static DesktopUpdateSettings fromBuild();
};

// On a desktop platform, with the switch on and an https manifest address.
bool desktopUpdateCheckEnabled(const DesktopUpdateSettings& settings = DesktopUpdateSettings::fromBuild());

class DesktopUpdateChecker {
public:
    static constexpr platform::Duration kRequestTimeout = std::chrono::seconds(15);
    // The running version with "+build" when there is one, or none.
    using VersionLoader = std::function<platform::Future<std::optional<std::string>>()>;

    // A plain client without the API's headers or token; null for a new one.
    // An empty loader reads the application's version.
    DesktopUpdateChecker(std::string manifestUrl, std::string downloadHost,
                         std::shared_ptr<platform::Vexo> http = nullptr, VersionLoader loadVersion = {});

    // Never fails: anything that goes wrong is `none`.
    platform::Future<DesktopUpdateDecision> check() const;

private:
    std::string manifestUrl_;
    std::string downloadHost_;
    std::shared_ptr<platform::Vexo> http_;
    VersionLoader loadVersion_;
};

class DesktopUpdateGate : public Gtk::Bin {
public:
    static constexpr platform::Duration kRecheckInterval = std::chrono::hours(6);
    static constexpr platform::Duration kStartupWait = std::chrono::seconds(3);
    static constexpr int kBannerAttempts = 20;

    struct Options {
        // Builds the application (a managed widget) once the gate is ready.
        std::function<Gtk::Widget*()> child;
        std::optional<DesktopUpdateChecker> checker;
        platform::Duration recheckInterval = kRecheckInterval;
        platform::Duration startupWait = kStartupWait;
        // Hands an address to the system's browser.
        std::function<void(const std::string&)> openUrl;
        // For the blocked shell's themes; may be null.
        platform::ProviderContainer* container = nullptr;
    };

    explicit DesktopUpdateGate(Options options);
    ~DesktopUpdateGate() override;

    // The gate the start-up mounts around `child`, from the build's settings.
    static DesktopUpdateGate* fromEnvironment(platform::ProviderContainer& container,
                                              std::function<Gtk::Widget*()> child);

    bool ready() const { return ready_; }
    // The running version is no longer allowed: terminal for this run.
    bool blocked() const { return required_.has_value(); }

private:
    platform::Future<void> startupCheck();
    platform::Future<void> periodicCheck();
    void showReady();
    void showBlocked();
    void showBanner(const DesktopUpdateDecision& decision, int attempt);
    void showRequiredBanner(const DesktopUpdateDecision& decision, int attempt);
    // The root messenger is not there yet: again after the next frame, up
    // to the limit.
    void retryAfterFrame(int attempt, std::function<void(int)> again);

    Options options_;
    bool ready_ = false;
    std::optional<DesktopUpdateDecision> required_;
    platform::TimerHandle recheck_;
    std::optional<std::string> lastBannerVersion_;
    bool requiredBannerShown_ = false;
    std::unique_ptr<RootThemeBinding> theme_;
    // Ends when the gate goes: late checks and frames do nothing.
    platform::WidgetLifetime lifetime_;
};

// Fills `view` (a GtkContainer) with the gate around the root application.
DesktopUpdateGate* mountDesktopUpdateGate(Gtk::Widget& view, platform::ProviderContainer& container);

}  // namespace quorvane
