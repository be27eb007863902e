// One search answer of 20 practices (four chains of three locations, some
// with memberships) and 20 place suggestions (half of them duplicates of a
// practice by place id or by name and city): the rows merged, deduplicated
// and grouped, next to parsing the same body from its text alone. The
// counter "ratio" is the time of the rows over the time of the parse, both
// measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/widgets/practice/practice_search_rows.h"

namespace {

using namespace quorvane;
using Json = nlohmann::ordered_json;
using BenchClock = std::chrono::steady_clock;

std::string answerText() {
    const char* cities[] = {"Austin", "Dallas", "Houston", "El Paso", "Plano"};
    Json practices = Json::array(), places = Json::array();
    for (int i = 0; i < 20; ++i) {
        const std::string id = "p" + std::to_string(i);
        const bool chained = i < 12;
        const std::string name = chained ? "Chain " + std::to_string(i / 3) : "Solo Dental " + std::to_string(i);
        Json p{{"id", id},
               {"practice_name", name},
               {"google_place_id", "g" + std::to_string(i)},
               {"city", cities[i % 5]},
               {"state", "TX"},
               {"formatted_address", std::to_string(100 + i) + " Main St, " + cities[i % 5] + ", TX 78701, USA"},
               {"number_of_locations", chained && i % 3 == 0 ? 3 : 1},
               {"parent_organization_id", chained && i % 3 != 0 ? Json("p" + std::to_string(i - i % 3)) : Json(nullptr)},
               {"latitude", 30.2 + i * 0.01},
               {"longitude", -97.7},
               {"is_verified", i % 2 == 0},
               {"insurance_accepted", "[\"Delta\",\"Aetna\"]"},
               {"created_at", "2024-05-01T10:00:00Z"}};
        practices.push_back(std::move(p));
    }
    for (int i = 0; i < 20; ++i) {
        // Every other one repeats a practice: by place id, then by name and city.
        const bool byId = i % 4 == 0, byName = i % 4 == 2;
        const std::string name = byName ? "Solo Dental " + std::to_string(12 + i % 8) : "Place Dental " + std::to_string(i);
        places.push_back(Json{{"place_id", byId ? "g" + std::to_string(i) : "new" + std::to_string(i)},
                              {"name", name},
                              {"formatted_address", std::to_string(200 + i) + " Oak St, " +
                                                        (byName ? cities[(12 + i % 8) % 5] : cities[i % 5]) +
                                                        ", TX 78702, USA"},
                              {"types", Json::array({"dentist", "health"})}});
    }
    return Json{{"success", true}, {"data", {{"practices", practices}, {"google_suggestions", places}}}}.dump();
}

std::vector<OrganizationMembershipModel> memberships() {
    std::vector<OrganizationMembershipModel> out;
    for (int i : {1, 4, 14}) {
        OrganizationMembershipModel m;
        m.id = "m" + std::to_string(i);
        m.userId = "u";
        m.organizationId = "p" + std::to_string(i);
        m.roleType = OrganizationRoleType::associate;
        out.push_back(m);
    }
    return out;
}

void BM_MergeDedupeAndGroup(benchmark::State& state) {
    const std::string text = answerText();
    const PracticeSearchResults answer = PracticeSearchResults::fromApiResponse(Json::parse(text));
    const auto mine = memberships();
    double parseNs = 0, rowsNs = 0;
    std::size_t groups = 0, rows = 0;
    constexpr int kRounds = 200;
    for (auto _ : state) {
        const auto a = BenchClock::now();
        for (int r = 0; r < kRounds; ++r) {
            Json body = Json::parse(text);
            benchmark::DoNotOptimize(body);
        }
        const auto b = BenchClock::now();
        for (int r = 0; r < kRounds; ++r) {
            auto merged = mergePracticeRows(answer, mine);
            rows = merged.size();
            auto grouped = groupPracticeRows(std::move(merged));
            for (const auto& g : grouped)
                if (g.rows.size() > 1) benchmark::DoNotOptimize(summarizePracticeGroup(g));
            groups = grouped.size();
            benchmark::DoNotOptimize(grouped);
        }
        const auto c = BenchClock::now();
        parseNs += std::chrono::duration<double, std::nano>(b - a).count() / kRounds;
        rowsNs += std::chrono::duration<double, std::nano>(c - b).count() / kRounds;
        state.SetIterationTime(std::chrono::duration<double>(c - b).count() / kRounds);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["parse_us"] = parseNs / n / 1000.0;
    state.counters["rows_us"] = rowsNs / n / 1000.0;
    state.counters["ratio"] = parseNs > 0 ? rowsNs / parseNs : 0;
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["groups"] = static_cast<double>(groups);
}
BENCHMARK(BM_MergeDedupeAndGroup)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(30);

}  // namespace
