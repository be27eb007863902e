#include "app/config/di/feature_wiring.h"

#include "app/config/router/help_routes.h"
#include "app/config/router/router_hooks.h"
#include "app/views/help/help_pages.h"

namespace quorvane {

void wireHelp(FeatureWiring& wiring) {
    auto& pages = wiring.router.pages;
    pages[HelpPageRoute::kName] = buildHelpPage;
    pages[HelpRouteNames::guide] = buildHelpGuidePage;
    pages[HelpRouteNames::faq] = buildHelpFaqPage;
}

}  // namespace quorvane
