#include "app/config/di/feature_wiring.h"

#include "app/config/quorvane_app/quorvane_app.h"
#include "app/config/quorvane_app/session_services.h"
#include "app/services/activity/user_activity_listener.h"
#include "app/services/activity/user_activity_tracker.h"
#include "app/services/product_events/app_opened_tracker.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"

namespace quorvane {

void wireActivity(FeatureWiring& wiring) {
    wiring.layers.userActivityListener = [](Gtk::Widget& child, platform::Router& router) -> Gtk::Widget* {
        UserActivityTracker* tracker = router.container()
                                           ? platform::read(*router.container(), userActivityTrackerProvider)
                                           : &UserActivityTracker::instance();
        auto* listener = Gtk::make_managed<UserActivityListener>(child, *tracker);
        listener->show();
        return listener;
    };
    provideSessionService(wiring.sessionServices, "appOpenedTrackerProvider", appOpenedTrackerProvider);
}

}  // namespace quorvane
