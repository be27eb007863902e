#pragma once
// The signed-in grader's calibration rounds; none until the calibration
// area overrides it.
#include <vector>

#include "app/models/cbde/calibration_models.h"
#include "platform/state/provider_types.h"

namespace quorvane {

extern const platform::FutureProvider<std::vector<CalibrationRoundSummary>> myCalibrationRoundsProvider;

}  // namespace quorvane
