#pragma once
// Grid clustering of map points: the world cut into square cells whose size
// halves with every zoom step; a cell holding one point answers that point,
// a cell holding more answers one cluster at their mean position. Free of
// the store, so the map area and its benchmark share it.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace quorvane::devserver {

struct MapGridPoint {
    std::string key;
    double lat = 0;
    double lng = 0;
    std::string label;
};

struct MapGridFeature {
    // Index of the point for a pin; none for a cluster.
    std::optional<std::size_t> point;
    std::string key;  // a cluster's: "cluster/<zoom>/<x>/<y>"
    double lat = 0;
    double lng = 0;
    std::size_t count = 1;
};

struct MapGridCell {
    int zoom = 0;
    std::int64_t x = 0;
    std::int64_t y = 0;
};

// The side of a cell in degrees at `zoom`: a quarter of a 256-pixel tile.
double mapGridCellDegrees(int zoom);
MapGridCell mapGridCellOf(double lat, double lng, int zoom);
// The cell a cluster key names; none for any other text.
std::optional<MapGridCell> mapGridCellOfKey(const std::string& key);

// The features of `points` at `zoom`, in the order their cells are first met,
// at most `cap` of them; `truncated`, when given, says whether any were left out.
std::vector<MapGridFeature> clusterMapPoints(const std::vector<MapGridPoint>& points, int zoom,
                                             std::size_t cap = std::numeric_limits<std::size_t>::max(),
                                             bool* truncated = nullptr);

}  // namespace quorvane::devserver
