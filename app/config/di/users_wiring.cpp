#include "app/config/di/feature_wiring.h"

#include <optional>

#include "app/config/quorvane_app/session_services.h"
#include "app/config/router/router_hooks.h"
#include "app/providers/user/current_user_controller.h"
#include "app/providers/user/user_cache_sync.h"
#include "app/providers/user/user_display_cache.h"
#include "app/services/auth/session/session_hooks.h"
#include "app/services/npi/npi_validation_service.h"
#include "platform/router/route.h"
#include "platform/state/providers.h"

namespace quorvane {

namespace {

// The member the current-user controller holds, kept while it reloads or
// after an error; nothing before the first member arrives.
std::optional<MemberRef> memberOnRecord(platform::RouteContext& ctx) {
    if (!ctx.hasContainer()) return std::nullopt;
    const auto state = platform::read(ctx.container(), currentUserControllerProvider);
    const std::optional<UserModel>* member = state.valueOrNull();
    if (!member || !*member || !(*member)->id) return std::nullopt;
    return MemberRef{*(*member)->id, (*member)->handle};
}

}  // namespace

void wireUsers(FeatureWiring& wiring) {
    wiring.router.currentMember = memberOnRecord;
    addUserDisplayCachePurgeStep(wiring.sessionSteps);
    // The NPI lookups are of the member's own licence.
    addNpiPurgeStep(wiring.sessionSteps);
    provideSessionService(wiring.sessionServices, "userCacheSyncProvider", userCacheSyncProvider);
}

}  // namespace quorvane
