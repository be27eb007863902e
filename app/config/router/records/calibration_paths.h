#pragma once
// Locations of the calibration pages that other features open.
#include <string>

#include "platform/router/uri.h"

namespace quorvane {

struct CalibrationPaths {
    // The round's page; the id is one encoded segment.
    static std::string round(const std::string& roundId) {
        return "/calibration/rounds/" + platform::encodeComponent(roundId);
    }
};

}  // namespace quorvane
