#include "app/config/router/cbde_routes.h"

#include "app/config/router/route_builders.h"

namespace quorvane {

using namespace platform;

namespace {

std::string nameFrom(const RouterState& s, const char* key, const char* fallback) {
    if (auto map = extraIf<NamedExtra>(s)) {
        auto it = map->find(key);
        if (it != map->end())
            if (const auto* text = std::any_cast<std::string>(&it->second)) return *text;
    }
    return fallback;
}

}  // namespace

std::vector<GoRoute> cbdeDeanRoutes() {
    return {placeholderRoute(
        "/cbde/schools/:schoolId/cohort", kCohortDashboardRouteName, "CohortDashboardPage",
        [](const RouterState& s) {
            return keyedArguments(routeParam(s, "schoolId"), {{"schoolId", routeParam(s, "schoolId")},
                                                {"schoolName", nameFrom(s, "schoolName", "School")}});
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
                                            {"studentName", nameFrom(s, "studentName", "Student")}});
                          })})};
}

}  // namespace quorvane
