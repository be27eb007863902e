#pragma once
// Reports "app_opened" when the application starts in the foreground and
// each time it comes back to it. Losing focus alone is not leaving: only a
// hidden, paused or detached application counts as away.
#include <functional>
#include <memory>
#include <optional>

#include "platform/state/provider_types.h"
#include "platform/ui/app_lifecycle.h"

namespace quorvane {

class AppOpenedTracker {
public:
    // `current` is none when the toolkit has not reported a state yet.
    AppOpenedTracker(std::optional<platform::AppLifecycleState> current, std::function<void()> trackAppOpened);

    void didChangeAppLifecycleState(platform::AppLifecycleState state);
    bool inForeground() const { return inForeground_; }

private:
    std::function<void()> trackAppOpened_;
    bool inForeground_ = false;
};

// The tracker for the current lifecycle state, following the binding's
// changes until the provider is disposed. Kept: once started it stays for
// the life of the container.
extern const platform::Provider<std::shared_ptr<AppOpenedTracker>> appOpenedTrackerProvider;

}  // namespace quorvane
