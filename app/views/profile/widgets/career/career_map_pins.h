#pragma once
// The pins of the career map: one per place where a displayed position was
// held, a location without coordinates standing at its parent's place.
// Visitors see every pin moved to the nearest tenth of a degree.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/views/profile/utils/career_timeline.h"

namespace quorvane {

struct CareerMapPin {
    std::string placeId;
    double latitude = 0;
    double longitude = 0;
    std::string name;
    std::optional<std::string> cityLabel;
    // One per position held there, in the order met.
    std::vector<std::string> lines;
    bool isCurrent = false;
};

struct CareerMapPins {
    // Past pins first, so current ones are drawn on top.
    std::vector<CareerMapPin> pins;
    // Locations with no usable coordinates, each counted once.
    std::size_t unmappedCount = 0;
};

CareerMapPins careerMapPins(const std::vector<CareerTimelineEntry>& entries, const CareerPlaces& places, bool coarsen);

}  // namespace quorvane
