#include "app/config/di/feature_wiring.h"

#include <string>

#include "app/config/router/app_router.h"
#include "app/repositories/cases/member_draft_purge.h"
#include "app/services/auth/session/session_hooks.h"
#include "app/views/cases/upload/case_upload_cards.h"
#include "app/views/cases/upload/case_upload_ports.h"
#include "platform/router/router.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"

namespace quorvane {

void wireCases(FeatureWiring& wiring) {
    // A member's drafts and upload records go at sign-out.
    addMemberDraftPurgeStep(wiring.sessionSteps);
    // A case whose photos did not all upload says so on the root snackbar host.
    // "Open" goes to the case on the signed-in router of the host's container.
    auto openOnSignedInRouter = [](const std::string& location) {
        platform::SnackbarHost* host = platform::SnackbarHost::root();
        platform::ProviderContainer* container = host ? platform::ProviderScope::of(*host) : nullptr;
        if (container) AppRouter::authenticatedRouterConfig(*container)->push(location).ignore();
    };
    wiring.overrides.push_back(
        caseUploadNoticesProvider.overrideWithValue(rootSnackbarCaseUploadNotices(openOnSignedInRouter)));
}

}  // namespace quorvane
