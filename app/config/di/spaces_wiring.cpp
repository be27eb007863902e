#include "app/config/di/feature_wiring.h"

#include "app/config/router/records/spaces.h"
#include "app/config/router/router_hooks.h"
#include "app/views/spaces/details_form/space_details_form.h"
#include "platform/router/route.h"

namespace quorvane {

// The create-space page on its route; the console's space pages come with
// the deferred pages.
void wireSpaces(FeatureWiring& wiring) {
    using platform::RouteContext;
    using platform::RouterState;
    wiring.router.pages[CreateSpacePageRoute::kName] = [](RouteContext& ctx, const RouterState&) -> Gtk::Widget* {
        if (!ctx.hasContainer()) return nullptr;
        return Gtk::make_managed<CreateSpacePage>(ctx.container());
    };
}

}  // namespace quorvane
