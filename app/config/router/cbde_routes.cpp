#include "app/config/router/cbde_routes.h"

#include "app/config/router/route_builders.h"

namespace quorvane {

using namespace platform;

std::vector<GoRoute> cbdeDeanRoutes() {
    return {placeholderRoute(
        "/cbde/schools/:schoolId/cohort", kCohortDashboardRouteName, "CohortDashboardPage",
        [](const RouterState& s) {
            return keyedArguments(routeParam(s, "schoolId"), {{"schoolId", routeParam(s, "schoolId")},
                                                {"schoolName", namedExtraText(s, "schoolName", "School")}});
        },
        {placeholderRoute("framework", "cbde-competency-framework", "CompetencyFrameworkPage",
                          [](const RouterState& s) {
                              return keyedArguments(routeParam(s, "schoolId"), {{"schoolId", routeParam(s, "schoolId")}});
                          }),
         placeholderRoute("students/:studentId", "cbde-student-record", "StudentCompetencyRecordPage",
                          [](const RouterState& s) {
                              return keyedArguments(routeParam(s, "schoolId") + "/" + routeParam(s, "studentId"),
                                           {{"schoolId", routeParam(s, "schoolId")},
                                            {"studentId", routeParam(s, "studentId")},
                                            {"studentName", namedExtraText(s, "studentName", "Student")}});
                          })})};
}

}  // namespace quorvane
