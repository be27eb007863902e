#include "app/views/location/location_preloader.h"

#include "app/core/startup_trace/startup_gate.h"
#include "app/services/auth/session/session_state.h"
#include "app/views/location/location_controller.h"
#include "platform/state/providers.h"

namespace quorvane {

const platform::Provider<std::monostate> locationPreloaderProvider(
    "locationPreloaderProvider", [](platform::Ref ref) {
        const AuthStatus status = ref.watch(getAuthStatusProvider);
        const bool released = ref.watch(startupWorkReleasedProvider);
        if (status == AuthStatus::authenticated && released) (void)ref.watch(locationControllerProvider);
        return std::monostate{};
    });

}  // namespace quorvane
