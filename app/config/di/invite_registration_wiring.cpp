#include "app/config/di/feature_wiring.h"

#include "app/services/auth/session/session_hooks.h"
#include "app/views/auth/pending_invite_profile_photo/pending_invite_profile_photo.h"

namespace quorvane {

void wireInviteRegistration(FeatureWiring& wiring) {
    // A registration photo kept until sign-in goes up after it, and is
    // forgotten at sign-out.
    addPendingInviteProfilePhotoSteps(wiring.sessionSteps);
}

}  // namespace quorvane
