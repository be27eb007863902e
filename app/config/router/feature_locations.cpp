#include "app/config/router/records/feature_locations.h"

#include "platform/router/router.h"
#include "platform/state/providers.h"

namespace quorvane {

const platform::Provider<PageShellWrapper> pageShellWrapperProvider(
    "pageShellWrapperProvider", [](platform::Ref) { return PageShellWrapper(); }, platform::Lifetime::kept);

Gtk::Widget* inPageShell(platform::RouteContext& ctx, Gtk::Widget* page, const PageShellOptions& options) {
    if (!ctx.hasContainer()) return page;
    const PageShellWrapper wrap = platform::read(ctx.container(), pageShellWrapperProvider);
    return wrap ? wrap(page, options) : page;
}

}  // namespace quorvane
