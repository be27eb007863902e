// The local backend's grid clustering of 100,000 points at zooms 4, 8 and
// 12, next to one pass that only counts the same points per grid cell, in
// this run. Target: within 5x (medians of runs). Prints the figures and a
// PASS/FAIL line; exits 1 on a FAIL.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "devserver/areas/network_map/map_grid.h"

namespace {

using Clock = std::chrono::steady_clock;
using quorvane::devserver::MapGridPoint;

constexpr int kRuns = 7;
constexpr std::size_t kPoints = 100000;
constexpr int kZooms[] = {4, 8, 12};
constexpr double kMaxRatio = 5.0;

double mapClusterMs(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
double mapClusterMedian(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Spread over the contiguous states, denser around a few cities.
std::vector<MapGridPoint> mapClusterPoints() {
    std::vector<MapGridPoint> points;
    points.reserve(kPoints);
    std::uint64_t seed = 0x9e3779b97f4a7c15ull;
    auto next = [&] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return static_cast<double>(seed % 1000000) / 1000000.0;
    };
    const double cities[][2] = {{37.77, -122.42}, {39.74, -104.99}, {42.28, -83.74}, {30.27, -97.74}};
    for (std::size_t i = 0; i < kPoints; ++i) {
        double lat = 25 + next() * 24;
        double lng = -124 + next() * 57;
        if (i % 3 == 0) {
            lat = cities[i % 4][0] + (next() - 0.5) * 0.5;
            lng = cities[i % 4][1] + (next() - 0.5) * 0.5;
        }
        points.push_back({"p-" + std::to_string(i), lat, lng, "Place " + std::to_string(i)});
    }
    return points;
}

}  // namespace

int main() {
    const std::vector<MapGridPoint> points = mapClusterPoints();
    std::vector<double> counted;
    std::vector<double> clustered;
    std::size_t sink = 0;
    std::size_t features = 0;
    for (int run = 0; run < kRuns; ++run) {
        auto t0 = Clock::now();
        for (int zoom : kZooms) {
            std::unordered_map<std::uint64_t, std::size_t> perCell;
            perCell.reserve(points.size());
            for (const MapGridPoint& p : points) {
                const auto cell = quorvane::devserver::mapGridCellOf(p.lat, p.lng, zoom);
                ++perCell[(static_cast<std::uint64_t>(cell.x) << 32) ^ static_cast<std::uint64_t>(cell.y)];
            }
            sink += perCell.size();
        }
        auto t1 = Clock::now();
        features = 0;
        for (int zoom : kZooms) features += quorvane::devserver::clusterMapPoints(points, zoom).size();
        auto t2 = Clock::now();
        counted.push_back(mapClusterMs(t1 - t0));
        clustered.push_back(mapClusterMs(t2 - t1));
    }
    const double ratio = mapClusterMedian(clustered) / mapClusterMedian(counted);
    std::printf("map clusters: %zu points at 3 zooms, %zu features: count %.3f ms, cluster %.3f ms, ratio %.2f "
                "(target <= %.1f)\n",
                points.size(), features, mapClusterMedian(counted), mapClusterMedian(clustered), ratio, kMaxRatio);
    const bool ok = features > 0 && features == sink / kRuns && ratio <= kMaxRatio;
    std::printf("%s cluster\n", ok ? "PASS" : "FAIL");
    return ok ? 0 : 1;
}
