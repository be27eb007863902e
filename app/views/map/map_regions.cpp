#include "app/views/map/map_regions.h"

#include <algorithm>
#include <cmath>

#include "platform/base/ascii.h"

namespace quorvane {

namespace {

constexpr std::array<MapRegion, 51> kMapRegions{{
    {"AL", "Alabama", 32.8, -86.8},        {"AK", "Alaska", 64.2, -152.5},
    {"AZ", "Arizona", 34.2, -111.7},       {"AR", "Arkansas", 34.9, -92.4},
    {"CA", "California", 37.2, -119.5},    {"CO", "Colorado", 39.0, -105.5},
    {"CT", "Connecticut", 41.6, -72.7},    {"DE", "Delaware", 39.0, -75.5},
    {"DC", "Washington, DC", 38.9, -77.0}, {"FL", "Florida", 28.6, -82.4},
    {"GA", "Georgia", 32.7, -83.4},        {"HI", "Hawaii", 20.8, -156.3},
    {"ID", "Idaho", 44.4, -114.6},         {"IL", "Illinois", 40.0, -89.2},
    {"IN", "Indiana", 39.9, -86.3},        {"IA", "Iowa", 42.1, -93.5},
    {"KS", "Kansas", 38.5, -98.4},         {"KY", "Kentucky", 37.5, -85.3},
    {"LA", "Louisiana", 31.1, -92.0},      {"ME", "Maine", 45.4, -69.2},
    {"MD", "Maryland", 39.0, -76.8},       {"MA", "Massachusetts", 42.3, -71.8},
    {"MI", "Michigan", 44.3, -85.4},       {"MN", "Minnesota", 46.3, -94.3},
    {"MS", "Mississippi", 32.7, -89.7},    {"MO", "Missouri", 38.4, -92.5},
    {"MT", "Montana", 47.0, -109.6},       {"NE", "Nebraska", 41.5, -99.8},
    {"NV", "Nevada", 39.3, -116.6},        {"NH", "New Hampshire", 43.7, -71.6},
    {"NJ", "New Jersey", 40.1, -74.7},     {"NM", "New Mexico", 34.4, -106.1},
    {"NY", "New York", 42.9, -75.5},       {"NC", "North Carolina", 35.5, -79.4},
    {"ND", "North Dakota", 47.4, -100.5},  {"OH", "Ohio", 40.3, -82.8},
    {"OK", "Oklahoma", 35.6, -97.5},       {"OR", "Oregon", 43.9, -120.6},
    {"PA", "Pennsylvania", 40.9, -77.8},   {"RI", "Rhode Island", 41.7, -71.5},
    {"SC", "South Carolina", 33.9, -80.9}, {"SD", "South Dakota", 44.4, -100.2},
    {"TN", "Tennessee", 35.8, -86.3},      {"TX", "Texas", 31.5, -99.3},
    {"UT", "Utah", 39.3, -111.7},          {"VT", "Vermont", 44.0, -72.7},
    {"VA", "Virginia", 37.5, -78.8},       {"WA", "Washington", 47.4, -120.5},
    {"WV", "West Virginia", 38.6, -80.6},  {"WI", "Wisconsin", 44.6, -89.9},
    {"WY", "Wyoming", 43.0, -107.5},
}};

constexpr MapRegion kMapCountry{"US", "the United States", 39.5, -98.35};

constexpr double kDegrees = 3.14159265358979323846 / 180.0;

}  // namespace

const std::array<MapRegion, 51>& mapRegions() { return kMapRegions; }
const MapRegion& mapCountryRegion() { return kMapCountry; }

std::optional<MapRegion> mapRegionFor(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    const std::string wanted = platform::asciiLower(platform::asciiTrim(*text));
    if (wanted.empty()) return std::nullopt;
    for (const MapRegion& r : kMapRegions)
        if (platform::asciiLower(r.code) == wanted || platform::asciiLower(r.name) == wanted) return r;
    return std::nullopt;
}

MapViewport viewportFor(MapPoint center, double zoom) {
    const double lngSpan = 144000.0 / (std::pow(2.0, zoom) * 256.0);
    const double c = std::clamp(std::fabs(std::cos(center.latitude * kDegrees)), 0.2, 1.0);
    const double latSpan = 1.6 * lngSpan * c;
    MapViewport v;
    v.west = center.longitude - lngSpan / 2;
    v.east = center.longitude + lngSpan / 2;
    v.south = center.latitude - latSpan / 2;
    v.north = center.latitude + latSpan / 2;
    v.zoom = static_cast<int>(std::clamp(std::round(zoom), 2.0, 18.0));
    return v;
}

double milesBetween(MapPoint a, MapPoint b) {
    const double dLat = (b.latitude - a.latitude) * kDegrees;
    const double dLng = (b.longitude - a.longitude) * kDegrees;
    const double sLat = std::sin(dLat / 2), sLng = std::sin(dLng / 2);
    double h = sLat * sLat + std::cos(a.latitude * kDegrees) * std::cos(b.latitude * kDegrees) * sLng * sLng;
    h = std::clamp(h, 0.0, 1.0);
    return std::asin(std::sqrt(h)) * 7917.6;
}

}  // namespace quorvane
