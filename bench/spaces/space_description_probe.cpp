// Parsing a space's description: a 100 KB description (an introduction,
// then dashed, starred and numbered points, some wrapped onto a second
// line) against its first 10 KB, in this run. Target: the whole within 12x
// of the first tenth (medians of runs), so the parse grows with the text
// and no pattern backtracks over it. Prints the figures and a PASS/FAIL
// line; exits 1 on a FAIL.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/views/spaces/detail/space_description.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 9;
constexpr int kRounds = 20;
constexpr double kMaxRatio = 12.0;

double descriptionMedian(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::string longDescription(std::size_t bytes) {
    std::string text = "Our study club meets monthly for case reviews. What we cover:\n";
    const char* bullets[] = {"- ", "* ", "\u2022 ", "1. ", "2) "};
    for (int i = 0; text.size() < bytes; ++i) {
        text += bullets[i % 5];
        text += "Point " + std::to_string(i) + " on implant planning, grafting and the follow-up visits;";
        if (i % 7 == 0) text += "\n  carried on to a second line of the same point,";
        text += "\n";
    }
    return text;
}

// Each round parses about the same number of bytes: the short text more often.
double parseMs(const std::string& text, int rounds) {
    std::size_t items = 0;
    const auto start = Clock::now();
    for (int r = 0; r < rounds; ++r) items += quorvane::parseSpaceDescription(text).items.size();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / rounds;
    if (items == 0) std::printf("(no items parsed)\n");
    return ms;
}

}  // namespace

int main() {
    const std::string whole = longDescription(100 * 1024);
    std::string tenth = whole.substr(0, 10 * 1024);
    tenth = tenth.substr(0, tenth.rfind('\n') + 1);
    std::vector<double> small, large;
    for (int run = 0; run < kRuns; ++run) {
        small.push_back(parseMs(tenth, kRounds * 10));
        large.push_back(parseMs(whole, kRounds));
    }
    const auto parsed = quorvane::parseSpaceDescription(whole);
    const double ratio = descriptionMedian(large) / descriptionMedian(small);
    std::printf("space description: %zu bytes, %zu items: first %zu bytes %.3f ms, whole %.3f ms, ratio %.2f "
                "(target <= %.1f)\n",
                whole.size(), parsed.items.size(), tenth.size(), descriptionMedian(small), descriptionMedian(large),
                ratio, kMaxRatio);
    const bool ok = parsed.items.size() > 500 && parsed.listHeading == "What we cover" && ratio <= kMaxRatio;
    std::printf("%s description\n", ok ? "PASS" : "FAIL");
    return ok ? 0 : 1;
}
