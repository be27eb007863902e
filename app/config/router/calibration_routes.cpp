#include "app/config/router/calibration_routes.h"

#include "app/config/router/records/feature_locations.h"
#include "app/config/router/route_builders.h"

namespace quorvane {

using namespace platform;

std::vector<GoRoute> calibrationRoutes() {
    auto round = [](const RouterState& s) { return PageArguments{{"roundId", routeParam(s, "roundId")}}; };
    auto school = [](const RouterState& s) { return PageArguments{{"schoolId", routeParam(s, "schoolId")}}; };
    return {placeholderRoute(
        FeatureLocations::calibration(), "calibration", "MyCalibrationPage", nullptr,
        {placeholderRoute("rounds/:roundId", "calibration-round", "CalibrationRoundPage", round,
                          {placeholderRoute("cases/:slotId", "calibration-grade", "CalibrationGradePage",
                                            [](const RouterState& s) {
                                                return PageArguments{{"roundId", routeParam(s, "roundId")},
                                                                     {"slotId", routeParam(s, "slotId")}};
                                            }),
                           placeholderRoute("report", "calibration-report", "CalibrationReportPage", round)}),
         placeholderRoute("schools/:schoolId/new", "calibration-new-round", "CreateCalibrationRoundPage", school),
         placeholderRoute("schools/:schoolId/exemplars", "calibration-exemplars", "CalibrationExemplarsPage",
                          school)})};
}

}  // namespace quorvane
