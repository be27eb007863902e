// Opening an Instagram download and reading one entry, next to the tools a
// person would use on the same files, alternating, medians of --runs
// (default 5):
// - opening a three-part download (20,000 entries, a 40 MiB posts file) on
//   its worker, against `unzip -l` of the three parts plus one
//   `python3 json.load` of the posts file (within 2x);
// - one 30 MiB deflated entry read through the worker, against `unzip -p`
//   (within 2x).
// The parts are written by a child process, so the peak resident size
// printed at the end is the reader's own (printed, not judged; the bytes
// held while a document is read are bounded in services_import_memory_test).
//   bin/instagram_export_bench [--runs N]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "app/services/import/isolate_instagram_export.h"
#include "bench/tool_timing.h"
#include "platform/async/test_event_loop.h"
#include "tests/app/services/import/instagram_zip_fixtures.h"

using namespace quorvane::bench;
namespace fs = std::filesystem;
namespace fx = quorvane::testing;

namespace {

constexpr int kEntries = 20000;
constexpr std::size_t kPostsBytes = 40u << 20;
constexpr std::size_t kBigEntryBytes = 30u << 20;
const char* kPostsName = "your_instagram_activity/content/posts_1.json";
const char* kBigName = "media/posts/big/scan.jpg";

std::string imageName(int i) { return "media/posts/" + std::to_string(i / 100) + "/img" + std::to_string(i) + ".jpg"; }

// Posts referring to the images round and round until the document is 40 MiB.
std::string postsDocument(int images) {
    std::string out = "[";
    int i = 0;
    const std::string caption(300, 'c');
    while (out.size() < kPostsBytes) {
        if (i) out += ",";
        out += R"({"media":[{"uri":")" + imageName(i % images) + R"(","creation_timestamp":)" +
               std::to_string(1600000000 + i) + R"(,"title":")" + caption + R"("}],"title":"Post )" + std::to_string(i) +
               R"("})";
        ++i;
    }
    return out + "]";
}

void writeParts(const fs::path& root) {
    const int images = kEntries - 2;
    const std::string posts = postsDocument(images);
    fx::writeFile((root / "posts_1.json").string(), fx::ZipBytes(posts.begin(), posts.end()));
    std::vector<std::vector<fx::ZipFixtureEntry>> parts(3);
    parts[0].push_back(fx::ZipFixtureEntry::text(kPostsName, posts));
    // Text-like bytes that deflate about as photos' neighbours in a download do.
    fx::ZipFixtureEntry big;
    big.name = kBigName;
    big.data.resize(kBigEntryBytes);
    std::mt19937 random(7);
    for (auto& b : big.data) b = static_cast<std::uint8_t>('a' + random() % 16);
    parts[0].push_back(std::move(big));
    for (int i = 0; i < images; ++i)
        parts[1 + i % 2].push_back(fx::ZipFixtureEntry::text(imageName(i), "jpeg " + std::to_string(i), fx::ZipFixtureEntry::Method::stored));
    for (int p = 0; p < 3; ++p)
        fx::writeFile((root / ("part" + std::to_string(p + 1) + ".zip")).string(), fx::zipArchive(parts[p]));
}

long peakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = runsFromArgs(argc, argv, 5);
    char dirTemplate[] = "/tmp/instagram-export-bench-XXXXXX";
    if (!mkdtemp(dirTemplate)) benchDie("instagram_export_bench", "no temporary folder");
    const fs::path root = dirTemplate;
    const pid_t child = fork();
    if (child == 0) {
        writeParts(root);
        _exit(0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        benchDie("instagram_export_bench", "the parts could not be written");
    std::vector<std::string> parts;
    for (int p = 1; p <= 3; ++p) parts.push_back((root / ("part" + std::to_string(p) + ".zip")).string());

    platform::TestEventLoop loop;
    std::size_t posts = 0;
    auto open = [&] {
        auto opening = quorvane::IsolateInstagramExport::open(parts);
        loop.runUntilIdle();
        if (!opening.isReady() || opening.hasError()) benchDie("instagram_export_bench", "the download did not open");
        auto exported = opening.get();
        posts = exported->posts().size();
        return exported;
    };
    std::size_t bigBytes = 0;
    auto readBig = [&](const std::shared_ptr<quorvane::IsolateInstagramExport>& exported) {
        auto reading = exported->read(kBigName);
        loop.runUntilIdle();
        if (!reading.isReady() || reading.hasError() || !reading.get())
            benchDie("instagram_export_bench", "the big entry did not read");
        bigBytes = reading.get()->size();
    };
    auto openTools = [&] {
        double ms = 0;
        for (const std::string& p : parts) ms += runToolMs({"unzip", "-l", p});
        ms += runToolMs({"python3", "-c", "import json,sys; json.load(open(sys.argv[1]))", (root / "posts_1.json").string()});
        return ms;
    };
    const std::vector<std::string> readTool = {"unzip", "-p", parts[0], kBigName};

    long oneOpenKiB = 0;
    {
        auto warm = open();
        oneOpenKiB = peakResidentKiB();
        readBig(warm);
        warm->close();
    }
    openTools();
    runToolMs(readTool);
    std::vector<double> openApp, openTool, readApp, readToolMs;
    for (int i = 0; i < runs; ++i) {
        auto start = BenchClock::now();
        auto exported = open();
        openApp.push_back(msSince(start));
        openTool.push_back(openTools());
        start = BenchClock::now();
        readBig(exported);
        readApp.push_back(msSince(start));
        readToolMs.push_back(runToolMs(readTool));
        exported->close();
    }
    if (bigBytes != kBigEntryBytes) benchDie("instagram_export_bench", "the big entry came back short");
    const double openRatio = medianOf(openApp) / medianOf(openTool);
    const double readRatio = medianOf(readApp) / medianOf(readToolMs);
    const long peakKiB = peakResidentKiB();
    std::printf("%zu posts from %d entries in 3 parts\n", posts, kEntries);
    std::printf("%-52s app %8.1f ms   tools %8.1f ms   ratio %.2f\n", "open (unzip -l x3 + python3 json.load)",
                medianOf(openApp), medianOf(openTool), openRatio);
    std::printf("%-52s app %8.1f ms   tool  %8.1f ms   ratio %.2f\n", "read a 30 MiB deflated entry (unzip -p)",
                medianOf(readApp), medianOf(readToolMs), readRatio);
    const double peakMiB = static_cast<double>(peakKiB) / 1024.0;
    std::printf("peak resident size %.1f MiB after one open, %.1f MiB after all runs (posts file %zu MiB)\n",
                static_cast<double>(oneOpenKiB) / 1024.0, peakMiB, kPostsBytes >> 20);
    const bool openPass = openRatio <= 2.0;
    const bool readPass = readRatio <= 2.0;
    std::printf("%s open within 2x of the tools\n", openPass ? "PASS" : "FAIL");
    std::printf("%s read within 2x of unzip -p\n", readPass ? "PASS" : "FAIL");
    fs::remove_all(root);
    return openPass && readPass ? 0 : 1;
}
