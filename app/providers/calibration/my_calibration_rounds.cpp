#include "app/providers/calibration/my_calibration_rounds.h"

#include "platform/state/providers.h"

namespace quorvane {

const platform::FutureProvider<std::vector<CalibrationRoundSummary>> myCalibrationRoundsProvider(
    "myCalibrationRoundsProvider",
    [](platform::Ref) { return platform::makeReadyFuture(std::vector<CalibrationRoundSummary>{}); });

}  // namespace quorvane
