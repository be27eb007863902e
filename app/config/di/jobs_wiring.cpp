#include "app/config/di/feature_wiring.h"

#include "app/config/router/router_hooks.h"
#include "app/views/jobs/views/jobs_page.h"
#include "platform/router/route.h"

namespace quorvane {

// The job board: its browse page on the route "jobs", the network's board or
// a space's, from the query. The space page's entry card comes with the
// spaces' slots.
void wireJobs(FeatureWiring& wiring) {
    using platform::RouteContext;
    using platform::RouterState;
    wiring.router.pages["jobs"] = [](RouteContext& ctx, const RouterState& s) -> Gtk::Widget* {
        if (!ctx.hasContainer()) return nullptr;
        return Gtk::make_managed<JobsBrowsePage>(ctx.container(), s.queryParameter("spaceId"),
                                                 s.queryParameter("spaceName"),
                                                 s.queryParameter("canPost") == std::optional<std::string>("true"));
    };
}

}  // namespace quorvane
