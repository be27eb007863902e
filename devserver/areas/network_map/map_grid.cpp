#include "devserver/areas/network_map/map_grid.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>

namespace quorvane::devserver {

double mapGridCellDegrees(int zoom) {
    return 360.0 / std::ldexp(1.0, zoom) / 4.0;
}

MapGridCell mapGridCellOf(double lat, double lng, int zoom) {
    const double side = mapGridCellDegrees(zoom);
    return {zoom, static_cast<std::int64_t>(std::floor((lng + 180.0) / side)),
            static_cast<std::int64_t>(std::floor((lat + 90.0) / side))};
}

std::optional<MapGridCell> mapGridCellOfKey(const std::string& key) {
    constexpr std::string_view prefix = "cluster/";
    if (key.rfind(prefix, 0) != 0) return std::nullopt;
    std::int64_t parts[3] = {0, 0, 0};
    const char* at = key.data() + prefix.size();
    const char* end = key.data() + key.size();
    for (int i = 0; i < 3; ++i) {
        const auto [next, ec] = std::from_chars(at, end, parts[i]);
        if (ec != std::errc() || next == at) return std::nullopt;
        at = next;
        if (i < 2) {
            if (at == end || *at != '/') return std::nullopt;
            ++at;
        }
    }
    if (at != end || parts[0] < 2 || parts[0] > 18 || parts[1] < 0 || parts[2] < 0) return std::nullopt;
    return MapGridCell{static_cast<int>(parts[0]), parts[1], parts[2]};
}

std::vector<MapGridFeature> clusterMapPoints(const std::vector<MapGridPoint>& points, int zoom, std::size_t cap,
                                             bool* truncated) {
    struct Cell {
        std::size_t first = 0;
        std::size_t count = 0;
        double latSum = 0;
        double lngSum = 0;
        MapGridCell cell;
    };
    std::vector<Cell> cells;
    std::unordered_map<std::uint64_t, std::size_t> byCell;
    byCell.reserve(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        const MapGridCell c = mapGridCellOf(points[i].lat, points[i].lng, zoom);
        const std::uint64_t id = (static_cast<std::uint64_t>(c.x) << 32) ^ static_cast<std::uint64_t>(c.y);
        auto [it, added] = byCell.try_emplace(id, cells.size());
        if (added) cells.push_back({i, 0, 0, 0, c});
        Cell& cell = cells[it->second];
        ++cell.count;
        cell.latSum += points[i].lat;
        cell.lngSum += points[i].lng;
    }
    if (truncated) *truncated = cells.size() > cap;
    std::vector<MapGridFeature> out;
    out.reserve(std::min(cells.size(), cap));
    for (const Cell& cell : cells) {
        if (out.size() == cap) break;
        if (cell.count == 1) {
            const MapGridPoint& p = points[cell.first];
            out.push_back({cell.first, p.key, p.lat, p.lng, 1});
            continue;
        }
        const double n = static_cast<double>(cell.count);
        out.push_back({std::nullopt,
                       "cluster/" + std::to_string(zoom) + "/" + std::to_string(cell.cell.x) + "/" +
                           std::to_string(cell.cell.y),
                       cell.latSum / n, cell.lngSum / n, cell.count});
    }
    return out;
}

}  // namespace quorvane::devserver
