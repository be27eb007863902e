#include "app/config/di/feature_wiring.h"

#include "app/config/router/records/admin.h"
#include "app/config/router/router_hooks.h"
#include "app/views/deferred/deferred_page.h"
#include "platform/router/route.h"

namespace quorvane {

// The administrators' e-mail templates: the list and one template's editor
// on their routes, each loaded on first use and shown behind the
// administrator gate, with the router's container.
void wireEmailTemplates(FeatureWiring& wiring) {
    using platform::RouteContext;
    using platform::RouterState;
    wiring.router.pages[EmailTemplatesPageRoute::kName] = [](RouteContext& ctx, const RouterState&) -> Gtk::Widget* {
        platform::ProviderContainer* c = ctx.hasContainer() ? &ctx.container() : nullptr;
        return DeferredEmailTemplatesPage{c}.build(codeUnitsOf(c));
    };
    wiring.router.pages[EmailTemplateEditorPageRoute::kName] = [](RouteContext& ctx, const RouterState& s) -> Gtk::Widget* {
        platform::ProviderContainer* c = ctx.hasContainer() ? &ctx.container() : nullptr;
        return DeferredEmailTemplateEditorPage{EmailTemplateEditorPageRoute::fromState(s).templateId, c}.build(codeUnitsOf(c));
    };
}

}  // namespace quorvane
