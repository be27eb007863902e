#include "app/config/di/feature_wiring.h"

#include "app/config/router/router_hooks.h"
#include "app/services/auth/session/session_hooks.h"
#include "app/views/auth/invite_registration/invite_registration_page.h"
#include "app/views/auth/pending_invite_profile_photo/pending_invite_profile_photo.h"

namespace quorvane {

void wireInviteRegistration(FeatureWiring& wiring) {
    // An invitation link opened signed out.
    wiring.router.pages["invite-registration"] = buildInviteRegistrationPage;
    // A registration photo kept until sign-in goes up after it, and is
    // forgotten at sign-out.
    addPendingInviteProfilePhotoSteps(wiring.sessionSteps);
}

}  // namespace quorvane
