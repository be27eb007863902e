#include "app/models/practice/unified_practice_item.h"

namespace quorvane {

std::string UnifiedPracticeItem::groupingKey() const {
    std::optional<std::string> groupState = state;
    if (!groupState && formattedAddress && !formattedAddress->empty()) {
        if (auto found = stateAndCityFromAddress(*formattedAddress)) groupState = found->state;
    }
    return groupState ? name + "|" + *groupState : name;
}

std::string UnifiedPracticeItem::locationSummary() const {
    if (city && state) return *city + ", " + *state;
    if (city) return *city;
    if (state) return *state;
    if (formattedAddress && !formattedAddress->empty()) return *formattedAddress;
    return "";
}

}  // namespace quorvane
