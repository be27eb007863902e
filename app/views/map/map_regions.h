#pragma once
// The member's home region for the map's start view, and the viewport and
// distance arithmetic the map shares.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "app/views/map/models/network_map.h"

namespace quorvane {

struct MapRegion {
    std::string_view code;
    std::string_view name;
    double latitude = 0;
    double longitude = 0;
    MapPoint center() const { return {latitude, longitude}; }
};

// The 50 states and Washington, DC, in table order.
const std::array<MapRegion, 51>& mapRegions();
// The whole country, for a member without a region; never a lookup result.
const MapRegion& mapCountryRegion();

// A whole code or a whole name, trimmed and in any case; none otherwise.
std::optional<MapRegion> mapRegionFor(const std::optional<std::string>& text);

// The viewport around `center` at a zoom that may be fractional; edges are
// not clamped, the stored zoom is rounded and clamped to 2..18.
MapViewport viewportFor(MapPoint center, double zoom);

// Great-circle miles (haversine).
double milesBetween(MapPoint a, MapPoint b);

}  // namespace quorvane
