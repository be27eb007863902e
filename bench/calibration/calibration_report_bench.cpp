// Reading a large agreement report off the gRPC road: the reply's embedded
// report text decoded, the round and trend added, and the whole read into
// the report records, against nlohmann's parse of the same report text
// alone. Target: at most 3 times the plain parse.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "app/models/cbde/calibration_models.h"
#include "app/repositories/calibration/calibration_grpc.h"
#include "bench/ratio_main.h"
#include "vorn/v1/cbde_service.pb.h"

namespace {

using Json = nlohmann::ordered_json;

constexpr int kItems = 100;
constexpr int kCases = 10;
constexpr int kValues = 5;

// The reply a round's admin gets for a closed round of ten cases.
const vorn::v1::GetCalibrationReportResponse& reportReply() {
    static const vorn::v1::GetCalibrationReportResponse reply = [] {
        Json items = Json::array();
        for (int i = 0; i < kItems; ++i) {
            Json cases = Json::array();
            for (int c = 0; c < kCases; ++c) {
                Json distribution = Json::array();
                for (int v = 1; v <= kValues; ++v) distribution.push_back(Json{{"value", v}, {"count", (i + c + v) % 4}});
                cases.push_back(Json{{"slot_id", "slot-" + std::to_string(c)},
                                     {"label", std::string("Case ") + static_cast<char>('A' + c)},
                                     {"distribution", std::move(distribution)},
                                     {"center", 3},
                                     {"anchor", c % 3 == 0 ? Json(4) : Json(nullptr)}});
            }
            items.push_back(Json{{"key", "item_" + std::to_string(i)},
                                 {"label", "Rubric item " + std::to_string(i)},
                                 {"type", i % 3 == 0 ? "boolean" : "likert5"},
                                 {"statistic_label", i % 3 == 0 ? "Fleiss' kappa" : "Krippendorff's alpha"},
                                 {"flagged", i % 7 == 0},
                                 {"low_data", false},
                                 {"statistic", 0.5 + (i % 10) / 20.0},
                                 {"pct_exact", 0.61},
                                 {"pct_within_one", 0.93},
                                 {"cases", std::move(cases)}});
        }
        Json graders = Json::array();
        for (int g = 0; g < 8; ++g)
            graders.push_back(Json{{"name", "Grader " + std::to_string(g)}, {"mean_deviation", 0.1 * g}, {"lean", "lenient"}});
        const Json report{{"view", "admin"},
                          {"overall", {{"graders", 8}, {"mean_pct_exact", 0.62}, {"mean_alpha", 0.71}, {"mean_kappa", 0.58}}},
                          {"thresholds", {{"alpha", 0.667}, {"kappa", 0.6}}},
                          {"items", std::move(items)},
                          {"graders", std::move(graders)}};
        vorn::v1::GetCalibrationReportResponse r;
        r.set_report_json(report.dump());
        r.set_trend_json(R"([{"name":"Winter","closed_at":"2025-03-01T12:00:00.000Z","mean_alpha":0.7,"flagged_items":[]}])");
        vorn::v1::CalibrationRound* round = r.mutable_round();
        round->set_id("round-1");
        round->set_name("Crown preparations");
        round->set_status("closed");
        round->mutable_closed_at()->set_seconds(1740830400);
        return r;
    }();
    return reply;
}

void BM_ReportFromGrpcIntoRecords(benchmark::State& state) {
    const auto& reply = reportReply();
    for (auto _ : state) {
        const quorvane::CalibrationReport report = quorvane::CalibrationReport::fromJson(quorvane::calibrationReportJson(reply));
        benchmark::DoNotOptimize(report.items.size());
        if (report.items.size() != static_cast<std::size_t>(kItems) ||
            report.items.back().cases.size() != static_cast<std::size_t>(kCases)) {
            state.SkipWithError("the report was not read whole");
            break;
        }
    }
}
BENCHMARK(BM_ReportFromGrpcIntoRecords)->UseRealTime();

void BM_PlainParseOfTheReportText(benchmark::State& state) {
    const auto& reply = reportReply();
    for (auto _ : state) {
        // The plain kind, which keeps no key order: the quicker floor.
        const nlohmann::json parsed = nlohmann::json::parse(reply.report_json());
        benchmark::DoNotOptimize(parsed.size());
    }
}
BENCHMARK(BM_PlainParseOfTheReportText)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return quorvane::bench::runRatioBenchmarks(
        argc, argv, {{"A 100-item report of 10 cases and 5 values each, from gRPC into records",
                      "BM_ReportFromGrpcIntoRecords", "BM_PlainParseOfTheReportText", 3.0}});
}
