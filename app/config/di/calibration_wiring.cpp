#include "app/config/di/feature_wiring.h"

#include "app/providers/calibration/my_calibration_rounds.h"
#include "app/views/cbde/calibration/calibration_nav_entry.h"
#include "app/views/cbde/calibration/calibration_providers.h"
#include "app/views/main/nav/nav_rail_entries.h"

namespace quorvane {

// Calibration rounds: the member's own rounds, which the rail's entry and the
// me hub's count read.
void wireCalibration(FeatureWiring& wiring) {
    wiring.overrides.push_back(myCalibrationRoundsProvider.overrideWith(buildMyCalibrationRounds));
    calibrationRailItem() = calibrationRailItemFactory();
}

}  // namespace quorvane
