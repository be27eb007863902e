#include "app/config/di/feature_wiring.h"

#include "app/config/router/app_router.h"
#include "app/config/router/router_hooks.h"
#include "app/services/auth/session/session_hooks.h"
#include "app/views/auth/invite_registration/invite_registration_page.h"
#include "app/views/auth/pending_invite_profile_photo/pending_invite_profile_photo.h"
#include "platform/router/router.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"

namespace quorvane {

void wireInviteRegistration(FeatureWiring& wiring) {
    // An invitation link opened signed out.
    wiring.router.pages["invite-registration"] = buildInviteRegistrationPage;
    // A registration photo kept until sign-in goes up after it, and is
    // forgotten at sign-out.
    addPendingInviteProfilePhotoSteps(wiring.sessionSteps);
    // "Profile settings" on the photo's notice: the signed-in router of the
    // root snackbar host's container.
    wiring.overrides.push_back(inviteOpenProfileSettingsProvider.overrideWithValue(std::function<void()>([] {
        platform::SnackbarHost* host = platform::SnackbarHost::root();
        platform::ProviderContainer* container = host ? platform::ProviderScope::of(*host) : nullptr;
        if (container) AppRouter::authenticatedRouterConfig(*container)->push("/account/settings").ignore();
    })));
}

}  // namespace quorvane
