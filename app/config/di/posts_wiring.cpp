#include "app/config/di/feature_wiring.h"

#include "app/config/router/records/development.h"
#include "app/config/router/router_hooks.h"
#include "app/flavors.h"
#include "app/views/shared/composer/posts_dev_page.h"
#include "platform/router/route.h"

namespace quorvane {

// Until the feeds, a space's page, the chat rooms and the assistant tab host
// them, a development page shows the post tiles and the composer's modes.
void wirePosts(FeatureWiring& wiring) {
    if (F::appFlavor == Flavor::prod) return;
    wiring.router.pages[DevelopmentRouteNames::posts] = [](platform::RouteContext& ctx,
                                                           const platform::RouterState&) -> Gtk::Widget* {
        return Gtk::make_managed<PostsDevPage>(ctx.hasContainer() ? &ctx.container() : nullptr);
    };
}

}  // namespace quorvane
