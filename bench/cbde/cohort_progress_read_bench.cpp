// The cohort dashboard reads a whole school at once: 1,000 students by 50
// targets must decode within twice the time of merely parsing the same bytes
// into JSON.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <string>

#include "app/models/cbde/dean_view_models.h"
#include "bench/ratio_main.h"

namespace {

using Json = nlohmann::ordered_json;
using quorvane::CohortProgress;

constexpr int kStudents = 1000;
constexpr int kTargets = 50;

const std::string& answerText() {
    static const std::string text = [] {
        static const char* const kStatuses[] = {"met", "on_track", "behind", "in_progress", "none"};
        Json targets = Json::array();
        for (int t = 0; t < kTargets; ++t)
            targets.push_back({{"id", "cat-" + std::to_string(t)},
                               {"display_name", "Procedure category " + std::to_string(t)},
                               {"code", "CODA 2-" + std::to_string(t)},
                               {"group", t % 3 == 0 ? Json("Restorative: Direct") : Json(nullptr)}});
        Json students = Json::array();
        for (int s = 0; s < kStudents; ++s) {
            Json cells = Json::array();
            for (int t = 0; t < kTargets; ++t)
                cells.push_back({{"target_id", "cat-" + std::to_string(t)},
                                 {"signed_off_count", (s + t) % 13},
                                 {"exam_signed_off_count", t % 4 == 0 ? Json(1) : Json(nullptr)},
                                 {"submitted_count", (s * t) % 17},
                                 {"needs_work_count", t % 3},
                                 {"minimum_required", 12},
                                 {"exam_minimum_required", t % 4 == 0 ? Json(2) : Json(nullptr)},
                                 {"expected_now", 6},
                                 {"remaining", 12 - (s + t) % 13},
                                 {"status", kStatuses[(s + t) % 5]}});
            students.push_back({{"student_id", "student-" + std::to_string(s)},
                                {"display_name", "Student " + std::to_string(s)},
                                {"graduation_year", 2026 + s % 4},
                                {"last_activity_at", "2026-03-0" + std::to_string(1 + s % 9) + "T10:00:00Z"},
                                {"at_risk_reasons", s % 7 == 0 ? Json::array({"behind_pace"}) : Json::array()},
                                {"behind_target_ids", Json::array({"cat-1", "cat-2"})},
                                {"total_signed_off", 300},
                                {"minimums_configured", kTargets},
                                {"minimums_met", 20},
                                {"cells", std::move(cells)},
                                {"pace_window",
                                 {{"source", "course"}, {"start", "2026-01-12T00:00:00Z"}, {"end", "2026-05-01T00:00:00Z"}}}});
        }
        Json data{{"school", {{"id", "umich"}, {"name", "University of Michigan"}}},
                  {"features", {{"competency_framework", true}, {"assessment_kind", true}}},
                  {"can_edit_framework", true},
                  {"pivot", "category"},
                  {"targets", targets},
                  {"epa_domains", Json::array()},
                  {"courses", Json::array({{{"id", "k1"}, {"name", "Operative I"}}})},
                  {"graduation_years", Json::array({2026, 2027, 2028, 2029})},
                  {"scope", {{"course_id", nullptr}, {"pace_source", "graduation"}}},
                  {"inactive_days", 14},
                  {"summary", {{"students", kStudents}, {"at_risk", 143}}},
                  {"students", std::move(students)}};
        return data.dump();
    }();
    return text;
}

void BM_DecodeCohort(benchmark::State& state) {
    const Json parsed = Json::parse(answerText());
    for (auto _ : state) {
        CohortProgress progress = CohortProgress::fromJson(parsed);
        if (progress.students.size() != kStudents) state.SkipWithError("students lost");
        benchmark::DoNotOptimize(progress);
    }
}

void BM_ParseCohort(benchmark::State& state) {
    for (auto _ : state) {
        Json parsed = Json::parse(answerText());
        benchmark::DoNotOptimize(parsed);
    }
}

BENCHMARK(BM_DecodeCohort)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseCohort)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return quorvane::bench::runRatioBenchmarks(
        argc, argv,
        {{"Decoding a cohort of 1,000 students by 50 targets", "BM_DecodeCohort", "BM_ParseCohort", 2.0}});
}
