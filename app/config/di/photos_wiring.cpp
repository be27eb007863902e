#include "app/config/di/feature_wiring.h"

#include "app/services/auth/session/session_hooks.h"
#include "app/providers/photo/photo_purge_steps.h"
#include "app/views/main/main_page.h"
#include "app/views/profile_photo/profile_photo_prompt.h"

namespace quorvane {

void wirePhotos(FeatureWiring& wiring) {
    addPhotoCachePurgeSteps(wiring.sessionSteps);
    addHomeProfilePhotoSlots(wiring.mainPageSlots);
}

}  // namespace quorvane
