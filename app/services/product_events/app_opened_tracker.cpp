#include "app/services/product_events/app_opened_tracker.h"

#include "app/services/product_events/app_lifecycle_source.h"
#include "app/services/product_events/product_events_providers.h"
#include "platform/state/providers.h"

namespace quorvane {

using platform::AppLifecycleState;

AppOpenedTracker::AppOpenedTracker(std::optional<AppLifecycleState> current, std::function<void()> trackAppOpened)
    : trackAppOpened_(std::move(trackAppOpened)) {
    if (!current || *current == AppLifecycleState::resumed) {
        inForeground_ = true;
        if (trackAppOpened_) trackAppOpened_();
    }
}

void AppOpenedTracker::didChangeAppLifecycleState(AppLifecycleState state) {
    switch (state) {
        case AppLifecycleState::resumed:
            if (inForeground_) return;
            inForeground_ = true;
            if (trackAppOpened_) trackAppOpened_();
            return;
        case AppLifecycleState::inactive:
            return;
        case AppLifecycleState::hidden:
        case AppLifecycleState::paused:
        case AppLifecycleState::detached:
            inForeground_ = false;
            return;
    }
}

const platform::Provider<std::shared_ptr<AppOpenedTracker>> appOpenedTrackerProvider(
    "appOpenedTrackerProvider",
    [](platform::Ref ref) {
        std::shared_ptr<ProductEventsClient> events = ref.read(productEventsClientProvider);
        std::shared_ptr<AppLifecycleSource> source = ref.read(appLifecycleSourceProvider);
        std::optional<AppLifecycleState> current;
        if (source) current = source->state();
        auto tracker = std::make_shared<AppOpenedTracker>(current, [events] { events->track("app_opened"); });
        if (source) {
            std::weak_ptr<AppOpenedTracker> weak = tracker;
            auto sub = std::make_shared<platform::StreamSubscription>(source->changes().listen(
                [weak](const AppLifecycleState& s) {
                    if (auto t = weak.lock()) t->didChangeAppLifecycleState(s);
                }));
            ref.onDispose([sub] { sub->cancel(); });
        }
        return tracker;
    },
    platform::Lifetime::kept);

}  // namespace quorvane
