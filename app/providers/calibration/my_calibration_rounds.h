#pragma once
// The signed-in grader's calibration rounds; none until the calibration
// area overrides it.
#include <string>
#include <vector>

#include "platform/state/provider_types.h"

namespace quorvane {

struct CalibrationRoundSummary {
    std::string id;
    bool open = false;
    bool needsAction = false;
    bool operator==(const CalibrationRoundSummary&) const = default;
};

extern const platform::FutureProvider<std::vector<CalibrationRoundSummary>> myCalibrationRoundsProvider;

}  // namespace quorvane
