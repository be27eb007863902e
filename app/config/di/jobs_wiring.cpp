#include "app/config/di/feature_wiring.h"

#include "app/config/router/router_hooks.h"
#include "app/views/jobs/views/job_detail_page.h"
#include "app/views/jobs/views/job_editor_page.h"
#include "app/views/jobs/views/jobs_page.h"
#include "app/views/jobs/views/my_jobs_page.h"
#include "platform/router/route.h"

namespace quorvane {

// The job board: its browse page on the route "jobs", the network's board or
// a space's, from the query, the member's own listings, a listing's page and
// the editor that posts a listing or changes one. The space page's entry
// card comes with the spaces' slots.
void wireJobs(FeatureWiring& wiring) {
    using platform::RouteContext;
    using platform::RouterState;
    wiring.router.pages["jobs"] = [](RouteContext& ctx, const RouterState& s) -> Gtk::Widget* {
        if (!ctx.hasContainer()) return nullptr;
        return Gtk::make_managed<JobsBrowsePage>(ctx.container(), s.queryParameter("spaceId"),
                                                 s.queryParameter("spaceName"),
                                                 s.queryParameter("canPost") == std::optional<std::string>("true"));
    };
    wiring.router.pages["jobs-mine"] = [](RouteContext& ctx, const RouterState&) -> Gtk::Widget* {
        if (!ctx.hasContainer()) return nullptr;
        return Gtk::make_managed<MyJobsPage>(ctx.container());
    };
    wiring.router.pages["job-detail"] = [](RouteContext& ctx, const RouterState& s) -> Gtk::Widget* {
        if (!ctx.hasContainer()) return nullptr;
        std::optional<std::string> id = s.pathParameter("jobId");
        if (!id || id->empty()) return nullptr;
        return Gtk::make_managed<JobDetailPage>(ctx.container(), *id);
    };
    wiring.router.pages["jobs-new"] = [](RouteContext& ctx, const RouterState& s) -> Gtk::Widget* {
        if (!ctx.hasContainer()) return nullptr;
        return Gtk::make_managed<JobEditorPage>(ctx.container(), std::nullopt, s.queryParameter("spaceId"),
                                                s.queryParameter("spaceName"));
    };
    wiring.router.pages["job-edit"] = [](RouteContext& ctx, const RouterState& s) -> Gtk::Widget* {
        if (!ctx.hasContainer()) return nullptr;
        std::optional<std::string> id = s.pathParameter("jobId");
        if (!id || id->empty()) return nullptr;
        return Gtk::make_managed<JobEditorPage>(ctx.container(), *id, std::nullopt, std::nullopt);
    };
}

}  // namespace quorvane
