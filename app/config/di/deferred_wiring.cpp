#include "app/config/di/feature_wiring.h"

#include "app/config/router/router_hooks.h"
#include "app/views/deferred/deferred_page.h"

namespace quorvane {

// The pages whose code loads when they open: a case, its image comments,
// the member's progress and the administration pages.
void wireDeferredPages(FeatureWiring& wiring) { addDeferredPages(wiring.router.pages); }

}  // namespace quorvane
