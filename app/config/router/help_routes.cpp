#include "app/config/router/help_routes.h"

#include "app/config/router/records/feature_locations.h"
#include "app/widgets/shared/placeholder_page.h"
#include "app/config/router/route_builders.h"

namespace quorvane {

using namespace platform;

std::string HelpPageRoute::location() const { return "/help"; }

std::optional<std::string> helpAnchorFromUri(const Uri& uri) {
    auto section = uri.queryParameter("section");
    if (section && !section->empty()) return section;
    if (!uri.fragment().empty()) return uri.fragment();
    return std::nullopt;
}

std::optional<std::string> helpAnchorOf(const RouterState& s) { return helpAnchorFromUri(s.uri); }

std::vector<GoRoute> helpRoutes() {
    const PageShellOptions shell{false, "", FeatureLocations::help()};
    auto anchor = [](const RouterState& s) { return PageArguments{{"anchor", orNone(helpAnchorOf(s))}}; };
    return {placeholderRoute("/help", HelpPageRoute::kName, "HelpPage", nullptr,
                             {placeholderRoute("guide", HelpRouteNames::guide, "HelpGuidePage", anchor, {}, shell),
                              placeholderRoute("faq", HelpRouteNames::faq, "HelpFaqPage", anchor, {}, shell)},
                             shell)};
}

}  // namespace quorvane
