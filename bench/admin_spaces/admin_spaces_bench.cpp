// The directory comes whole and is filtered and sorted on every keystroke:
// both must stay close to the plain work underneath them.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include "app/views/admin/providers/admin_spaces_list_provider.h"
#include "app/views/admin/spaces/space_directory_filter.h"
#include "bench/ratio_main.h"

namespace {

using namespace quorvane;

constexpr int kSpaces = 20000;

// An answer as the backend sends it, every key filled in as it is for most
// spaces; names in a scattered order so that sorting has work to do.
const std::string& answerBytes() {
    static const std::string bytes = [] {
        static const char* const kTemplates[] = {"dental_school", "dso", "private_practice", "study_club", nullptr};
        nlohmann::ordered_json data = nlohmann::ordered_json::array();
        for (int i = 0; i < kSpaces; ++i) {
            const int scrambled = (i * 7919) % kSpaces;
            nlohmann::ordered_json s;
            s["id"] = "7f3c2a10-0000-4000-8000-" + std::to_string(100000000000 + i);
            s["space_name"] = (i % 3 ? "Study club " : "dental school ") + std::to_string(scrambled);
            s["type"] = i % 5 == 0 ? "dentalSchool" : "public";
            if (const char* t = kTemplates[i % 5]) s["template_id"] = t;
            else s["template_id"] = nullptr;
            s["is_private"] = i % 2 == 0;
            s["owner_type"] = "user";
            s["owner_user_id"] = "owner-" + std::to_string(i % 400);
            s["owner_organization_id"] = nullptr;
            s["owner_email"] = "owner" + std::to_string(i % 400) + "@practice.test";
            s["owner_name"] = "Owner " + std::to_string(i % 400);
            s["member_count"] = (scrambled * 13) % 900;
            s["created_at"] = "2026-0" + std::to_string(1 + i % 9) + "-1" + std::to_string(i % 10) + "T08:30:00Z";
            s["archived_at"] = nullptr;
            data.push_back(std::move(s));
        }
        return nlohmann::ordered_json{{"data", std::move(data)}}.dump();
    }();
    return bytes;
}

const std::vector<AdminSpaceModel>& decodedDirectory() {
    static const std::vector<AdminSpaceModel> spaces = decodeAdminSpaces(answerBytes());
    return spaces;
}

void BM_DecodeDirectory(benchmark::State& state) {
    const std::string& bytes = answerBytes();
    for (auto _ : state) {
        std::vector<AdminSpaceModel> spaces = decodeAdminSpaces(bytes);
        if (spaces.size() != static_cast<std::size_t>(kSpaces)) state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(spaces);
    }
}
BENCHMARK(BM_DecodeDirectory)->UseRealTime();

void BM_PlainJsonParse(benchmark::State& state) {
    const std::string& bytes = answerBytes();
    for (auto _ : state) {
        nlohmann::json parsed = nlohmann::json::parse(bytes);
        if (parsed["data"].size() != static_cast<std::size_t>(kSpaces)) state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(parsed);
    }
}
BENCHMARK(BM_PlainJsonParse)->UseRealTime();

void BM_FilterAndSort(benchmark::State& state) {
    const std::vector<AdminSpaceModel>& spaces = decodedDirectory();
    const SpaceDirectoryFilters filters;
    for (auto _ : state) {
        auto shown = filterAndSort(spaces, filters);
        if (shown.size() != spaces.size()) state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(shown);
    }
}
BENCHMARK(BM_FilterAndSort)->UseRealTime();

void BM_SortNamesAlone(benchmark::State& state) {
    std::vector<std::string> names;
    for (const AdminSpaceModel& s : decodedDirectory()) names.push_back(s.name);
    for (auto _ : state) {
        std::vector<std::string> sorted = names;
        std::sort(sorted.begin(), sorted.end());
        benchmark::DoNotOptimize(sorted);
    }
}
BENCHMARK(BM_SortNamesAlone)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return quorvane::bench::runRatioBenchmarks(
        argc, argv,
        {{"Decoding 20,000 directory entries", "BM_DecodeDirectory", "BM_PlainJsonParse", 2.0},
         {"The directory's filters and sort", "BM_FilterAndSort", "BM_SortNamesAlone", 3.0}});
}
