// Reading a map answer: six layers of 2,000 features each (pins, clusters and
// metros, with a few items the reader drops), parsed and read into the
// map's records, next to a bare nlohmann parse (ordered_json) of the same
// bytes, in this run. Target: within 2x (medians of runs). Prints the
// figures and a PASS/FAIL line; exits 1 on a FAIL.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/views/map/models/network_map.h"

namespace {

using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 7;
constexpr int kRounds = 10;
constexpr int kPerLayer = 2000;
constexpr double kMaxRatio = 2.0;

double mapReadMs(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
double mapReadMedian(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::string mapAnswerText() {
    const char* layers[] = {"colleagues", "jobs", "practices", "study_clubs", "schools", "ce_events"};
    Json byLayer = Json::object();
    Json counts = Json::object();
    for (const char* layer : layers) {
        const bool colleagues = std::string(layer) == "colleagues";
        Json list = Json::array();
        for (int i = 0; i < kPerLayer; ++i) {
            Json f{{"key", std::string(layer) + "-" + std::to_string(i)},
                   {"lat", 25.0 + (i % 2300) * 0.01},
                   {"lng", -124.0 + (i % 5700) * 0.01}};
            if (colleagues) {
                f["kind"] = "metro";
                if (i % 3 == 0) f["fewerThan"] = 3;
                else f["count"] = 3 + i % 40;
                f["mayKnow"] = i % 5;
            } else if (i % 4 == 0) {
                f["kind"] = "cluster";
                f["count"] = 2 + i % 30;
            } else {
                f["kind"] = "pin";
                f["label"] = i % 9 == 0 ? std::string("  ") : "Place " + std::to_string(i);
            }
            if (i % 97 == 0) f["lat"] = 91.5;
            list.push_back(std::move(f));
        }
        byLayer[layer] = std::move(list);
        counts[layer] = kPerLayer;
    }
    return Json{{"generatedAt", "2026-03-01T10:00:00Z"}, {"counts", counts}, {"layers", byLayer},
                {"truncated", false}, {"errors", Json::array()}}
        .dump();
}

}  // namespace

int main() {
    const std::string text = mapAnswerText();
    std::vector<double> bare;
    std::vector<double> read;
    std::size_t features = 0;
    std::size_t sink = 0;
    for (int run = 0; run < kRuns; ++run) {
        auto t0 = Clock::now();
        for (int i = 0; i < kRounds; ++i) {
            Json j = Json::parse(text);
            sink += j["layers"].size();
        }
        auto t1 = Clock::now();
        for (int i = 0; i < kRounds; ++i) {
            Json j = Json::parse(text);
            const quorvane::NetworkMapResponse r = quorvane::NetworkMapResponse::fromJson(j);
            features = 0;
            for (const auto& [layer, list] : r.layers) features += list.size();
        }
        auto t2 = Clock::now();
        bare.push_back(mapReadMs(t1 - t0) / kRounds);
        read.push_back(mapReadMs(t2 - t1) / kRounds);
    }
    const double ratio = mapReadMedian(read) / mapReadMedian(bare);
    std::printf("map: %zu features read, %zu bytes: parse %.3f ms, parse+read %.3f ms, ratio %.2f (target <= %.1f)\n",
                features, text.size(), mapReadMedian(bare), mapReadMedian(read), ratio, kMaxRatio);
    const bool ok = features > 6 * kPerLayer * 9 / 10 && sink > 0 && ratio <= kMaxRatio;
    std::printf("%s read\n", ok ? "PASS" : "FAIL");
    return ok ? 0 : 1;
}
