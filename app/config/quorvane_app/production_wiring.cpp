#include "app/config/quorvane_app/production_wiring.h"

#include "app/config/quorvane_app/session_services.h"
#include "app/services/grpc/transport/grpc_channel_warmup_provider.h"
#include "app/services/product_events/app_opened_tracker.h"
#include "app/views/auth/login/login_page.h"
#include "app/views/onboarding/onboard_page.h"

namespace quorvane {

void wireArrivedAreas() {
    static bool wired = false;
    if (wired) return;
    wired = true;
    installLoginPage();
    installOnboardPage();
    provideSessionService("grpcChannelWarmupProvider", grpcChannelWarmupProvider);
    provideSessionService("appOpenedTrackerProvider", appOpenedTrackerProvider);
}

}  // namespace quorvane
