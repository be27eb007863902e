// The tile text of 100 posts of about 2 KB of Markdown each: the first build
// (HTML through cmark-gfm, read back through gumbo, headings and paragraphs
// kept) against cmark-gfm's own parse and render of the same texts in the
// same run, and a repeat build of the same posts, served from the cache.
// Target: the tile text as the tiles build it again and again (the repeat)
// within 1.5x of the bare render (medians of runs); the first build, whose
// HTML read through gumbo costs several renders, is printed beside it.
// Prints the figures and a PASS/FAIL line; exits 1 on a FAIL.
#include <cmark-gfm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/views/shared/tiles/tile_rules.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPosts = 100;
constexpr int kRuns = 9;
constexpr double kMaxRatio = 1.5;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// About 2 KB: headings, paragraphs with emphasis and links, a tight and a
// loose list, a quote.
std::string postText(int i) {
    std::string s = "# Case notes " + std::to_string(i) + "\n\n";
    while (s.size() < 2000) {
        s += "The patient presented with **sensitivity** on the upper left molar, see [the guide](https://example.test/g"
             + std::to_string(i) + ").\n\n";
        s += "## Findings\n\n- percussion positive\n- cold test lingering\n- probing within limits\n\n";
        s += "> Radiograph shows a *periapical* radiolucency of about 3 mm.\n\n";
        s += "1. Access and length\n\n2. Shaping to 35/.04\n\n";
    }
    return s;
}

}  // namespace

int main() {
    std::vector<std::string> texts;
    for (int i = 0; i < kPosts; ++i) texts.push_back(postText(i));
    std::size_t sink = 0;
    std::vector<double> bare, first, repeat;
    for (int run = 0; run < kRuns; ++run) {
        auto t0 = Clock::now();
        for (const auto& t : texts) {
            char* html = cmark_markdown_to_html(t.data(), t.size(), CMARK_OPT_DEFAULT);
            sink += std::char_traits<char>::length(html);
            std::free(html);
        }
        bare.push_back(ms(Clock::now() - t0));
        // A fresh id each run: nothing is served from the cache.
        t0 = Clock::now();
        for (int i = 0; i < kPosts; ++i)
            sink += quorvane::postableMarkdownText("run" + std::to_string(run) + "-" + std::to_string(i), texts[i]).size();
        first.push_back(ms(Clock::now() - t0));
        t0 = Clock::now();
        for (int i = 0; i < kPosts; ++i)
            sink += quorvane::postableMarkdownText("run" + std::to_string(run) + "-" + std::to_string(i), texts[i]).size();
        repeat.push_back(ms(Clock::now() - t0));
    }
    const double b = median(bare), f = median(first), r = median(repeat);
    const double ratio = f / b, repeatRatio = r / b;
    std::printf("tile text, %d posts of %zu bytes: cmark-gfm render %.3f ms; first build %.3f ms (%.2fx); "
                "repeat from the cache %.3f ms (%.3fx, target %.1fx) [%zu]\n",
                kPosts, texts[0].size(), b, f, ratio, r, repeatRatio, kMaxRatio, sink % 10);
    const bool ok = repeatRatio <= kMaxRatio;
    std::printf("%s\n", ok ? "PASS" : "FAIL");
    return ok ? 0 : 1;
}
