#include "app/config/di/feature_wiring.h"

#include "app/views/cases/upload/case_upload_cards.h"
#include "app/views/cases/upload/case_upload_ports.h"

namespace quorvane {

void wireCases(FeatureWiring& wiring) {
    // A case whose photos did not all upload says so on the root snackbar host.
    wiring.overrides.push_back(caseUploadNoticesProvider.overrideWithValue(rootSnackbarCaseUploadNotices()));
}

}  // namespace quorvane
