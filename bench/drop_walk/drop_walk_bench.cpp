// The dropped-folder walk on a tree of 5,000 files three levels deep next to
// `find DIR -maxdepth 3 -type f` on the same tree, alternating, medians of
// --runs (default 7). The tool pays its own start-up, measured apart
// (`find` on an empty folder). Prints the medians, the ratio and PASS/FAIL
// (within 2x); exits 1 on a FAIL.
//   bin/drop_walk_bench [--runs N]
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/views/photo/dropped_files.h"
#include "bench/tool_timing.h"
#include "platform/async/test_event_loop.h"

using namespace quorvane::bench;
namespace fs = std::filesystem;

int main(int argc, char** argv) {
    const int runs = runsFromArgs(argc, argv, 7);
    char dirTemplate[] = "/tmp/drop-walk-bench-XXXXXX";
    if (!mkdtemp(dirTemplate)) benchDie("drop_walk_bench", "no temporary folder");
    const fs::path root = dirTemplate;
    const fs::path tree = root / "tree";
    // 10 x 10 folders under the dropped one, 50 files in each: 5,000 files,
    // at depth 3 from the dropped folder as find counts.
    int made = 0;
    for (int a = 0; a < 10; ++a)
        for (int b = 0; b < 10; ++b) {
            const fs::path folder = tree / ("p" + std::to_string(a)) / ("v" + std::to_string(b));
            fs::create_directories(folder);
            for (int f = 0; f < 50; ++f, ++made)
                std::ofstream(folder / ("img" + std::to_string(f) + (f % 5 ? ".jpg" : ".txt"))) << "x";
        }
    fs::create_directories(root / "empty");

    platform::TestEventLoop loop;
    int found = 0;
    auto app = [&] {
        std::vector<quorvane::DroppedItem> items{{quorvane::PickedFile::onDisk(tree.string()), true, {}}};
        // Every file counts; the first 30 are staged, as from a real drop.
        auto walk =
            quorvane::collectDroppedImagesFromDisk(std::move(items), [](const quorvane::PickedFile&) { return true; });
        loop.runUntilIdle();
        found = walk.get().found;
    };
    const std::vector<std::string> tool = {"find", tree.string(), "-maxdepth", "3", "-type", "f"};
    app();
    runToolMs(tool);
    std::vector<double> startups, appTimes, toolTimes;
    for (int i = 0; i < 5; ++i) startups.push_back(runToolMs({"find", (root / "empty").string()}));
    for (int i = 0; i < runs; ++i) {
        const auto start = BenchClock::now();
        app();
        appTimes.push_back(msSince(start));
        toolTimes.push_back(runToolMs(tool));
    }
    if (found != made) benchDie("drop_walk_bench", "the walk found " + std::to_string(found) + " of " + std::to_string(made));
    const double appMs = medianOf(appTimes), toolMs = medianOf(toolTimes);
    const double ratio = toolMs > 0 ? appMs / toolMs : 0;
    std::printf("%d files; find start-up %.1f ms (in every tool time below)\n", made, medianOf(startups));
    std::printf("%-44s app %8.1f ms   tool %8.1f ms   ratio %.2f\n", "walk 5,000 files vs find -maxdepth 3", appMs, toolMs,
                ratio);
    const bool pass = ratio <= 2.0;
    std::printf("%s walk within 2x of find\n", pass ? "PASS" : "FAIL");
    fs::remove_all(root);
    return pass ? 0 : 1;
}
