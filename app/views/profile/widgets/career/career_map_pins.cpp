#include "app/views/profile/widgets/career/career_map_pins.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>

namespace quorvane {

namespace {

// std::round brings halves away from zero.
double toTenth(double v) { return std::round(v * 10.0) / 10.0; }

bool located(const CareerPlace& p) { return p.latitude.has_value() && p.longitude.has_value(); }

}  // namespace

CareerMapPins careerMapPins(const std::vector<CareerTimelineEntry>& entries, const CareerPlaces& places, bool coarsen) {
    std::vector<CareerMapPin> builders;
    std::unordered_map<std::string, std::size_t> byPlace;
    std::set<std::string> unmapped;
    for (const auto& entry : entries) {
        for (const auto& position : entry.positions) {
            for (const auto& id : position.organizationIds()) {
                auto it = places.find(id);
                const CareerPlace* place = it == places.end() ? nullptr : &it->second;
                if (place && !located(*place) && place->parentId) {
                    auto parent = places.find(*place->parentId);
                    if (parent != places.end()) place = &parent->second;
                }
                if (!place || !located(*place)) {
                    unmapped.insert(id);
                    continue;
                }
                auto [slot, fresh] = byPlace.try_emplace(place->id, builders.size());
                if (fresh) {
                    CareerMapPin b;
                    b.placeId = place->id;
                    b.name = place->name;
                    b.cityLabel = place->cityLabel();
                    b.latitude = coarsen ? toTenth(*place->latitude) : *place->latitude;
                    b.longitude = coarsen ? toTenth(*place->longitude) : *place->longitude;
                    builders.push_back(std::move(b));
                }
                CareerMapPin* pin = &builders[slot->second];
                pin->lines.push_back(position.heading() + ", " +
                                     careerMonthRange(position.startDate, position.endDate, position.isCurrent));
                if (position.isCurrent) pin->isCurrent = true;
            }
        }
    }
    std::stable_partition(builders.begin(), builders.end(), [](const CareerMapPin& p) { return !p.isCurrent; });
    return CareerMapPins{std::move(builders), unmapped.size()};
}

}  // namespace quorvane
