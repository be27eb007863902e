// A bulk invitation is read and judged whole when the member reviews it: a
// 1 MiB CSV of some 20,000 rows, or one 1 MiB line that ends in "<", must
// stay within a few times of merely splitting the same text into lines.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/utils/bulk_invite_parser.h"
#include "bench/ratio_main.h"
#include "shell/process_settings.h"

namespace {

using namespace quorvane;

constexpr std::size_t kMiB = 1 << 20;

const std::string& csvText() {
    static const std::string text = [] {
        static const char* const kTypes[] = {"student", "faculty", "Dental Staff", "resident", ""};
        std::string out = "email,first name,last name,member type,access\n";
        for (int i = 0; out.size() < kMiB - 64; ++i) {
            out += "Member" + std::to_string(i) + "@School.edu,Ann,Lee" + std::to_string(i % 97) + "," +
                   kTypes[i % 5] + "," + (i % 11 == 0 ? "admin" : "") + "\n";
        }
        return out;
    }();
    return text;
}

const std::string& oneLongLine() {
    static const std::string text = std::string(kMiB - 1, 'a') + "<";
    return text;
}

std::vector<std::string_view> bareLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t from = 0;
    while (from <= text.size()) {
        const std::size_t end = text.find('\n', from);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(from));
            break;
        }
        lines.push_back(text.substr(from, end - from));
        from = end + 1;
    }
    return lines;
}

void reviewOf(benchmark::State& state, const std::string& text) {
    const std::vector<MemberTypeCopy> offered{MemberTypeCopy::faculty, MemberTypeCopy::dentalResident,
                                              MemberTypeCopy::dentalStudent, MemberTypeCopy::dentalStaff};
    const std::unordered_set<std::string> members{"member7@school.edu"}, pending{"member9@school.edu"};
    for (auto _ : state) {
        auto rows = parseBulkInviteInput(text);
        auto shown = buildBulkInvitePreview({"school.edu"}, offered, "member", MemberTypeCopy::dentalStudent, false,
                                            true, members, pending, std::move(rows));
        if (shown.empty()) state.SkipWithError("no rows");
        benchmark::DoNotOptimize(shown);
    }
}

void splitOf(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        // A copy of each line, as the parser keeps them.
        std::vector<std::string> lines;
        for (std::string_view l : bareLines(text)) lines.emplace_back(l);
        benchmark::DoNotOptimize(lines);
    }
}

void BM_ReviewCsv(benchmark::State& state) { reviewOf(state, csvText()); }
void BM_SplitCsv(benchmark::State& state) { splitOf(state, csvText()); }
void BM_ReviewLongLine(benchmark::State& state) { reviewOf(state, oneLongLine()); }
void BM_SplitLongLine(benchmark::State& state) { splitOf(state, oneLongLine()); }
BENCHMARK(BM_ReviewCsv)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitCsv)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReviewLongLine)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitLongLine)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

QUORVANE_PREINIT_PROCESS_SETTINGS;

int main(int argc, char** argv) {
    // The review runs in the program under its allocator settings (two
    // arenas, large blocks handed back when freed); the split measured
    // beside it runs under the same ones.
    shell::applyProcessSettings();
    return quorvane::bench::runRatioBenchmarks(
        argc, argv,
        {{"Reading and judging a 1 MiB CSV of bulk invitations", "BM_ReviewCsv", "BM_SplitCsv", 10.0},
         {"Reading one 1 MiB line that ends in an angle bracket", "BM_ReviewLongLine", "BM_SplitLongLine", 10.0}});
}
