#include "app/config/router/jobs_routes.h"

#include "app/config/router/records/feature_locations.h"
#include "app/config/router/route_builders.h"

namespace quorvane {

using namespace platform;

std::vector<GoRoute> jobsRoutes() {
    auto space = [](const RouterState& s) {
        return PageArguments{{"spaceId", queryOrNone(s, "spaceId")}, {"spaceName", queryOrNone(s, "spaceName")}};
    };
    return {placeholderRoute(
        FeatureLocations::jobs(), "jobs", "JobsBrowsePage",
        [space](const RouterState& s) {
            PageArguments args = space(s);
            args.emplace_back("canPost", boolText(s.queryParameter("canPost") == "true"));
            return args;
        },
        {plainRoute("mine", "jobs-mine", "MyJobsPage"),
         placeholderRoute("new", "jobs-new", "JobEditorPage",
                          [space](const RouterState& s) {
                              PageArguments args{{"jobId", "(none)"}};
                              for (auto& a : space(s)) args.push_back(a);
                              return args;
                          }),
         placeholderRoute(":jobId", "job-detail", "JobDetailPage",
                          [](const RouterState& s) { return PageArguments{{"jobId", routeParam(s, "jobId")}}; },
                          {placeholderRoute("edit", "job-edit", "JobEditorPage", [](const RouterState& s) {
                              return PageArguments{{"jobId", routeParam(s, "jobId")}};
                          })})},
        PageShellOptions{true, "", FeatureLocations::jobs()})};
}

}  // namespace quorvane
