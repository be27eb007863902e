// The Instagram import page's image work next to libvips' own tools on the
// same files, in the same run, medians of --runs (default 3):
// - thumbnails of twelve 12-megapixel JPEG entries decoded at 228 pixels wide
//   on the imaging workers, as the page's tiles do, against one
//   `vipsthumbnail -s 228` over the twelve files;
// - a batch of 30 posts of three images built into drafts one post at a
//   time (read, staged in the import folder, prepared like picked photos),
//   against one `vipsthumbnail -s 2400` at quality 85 over the 90 images.
// The ratios are printed, not judged: no target is named for them.
// HEIC entries are left out: this machine's libvips cannot write HEIC, so
// no test file can be made.
//   bin/instagram_thumbnails_bench [--runs N]
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/services/import/instagram_import_service.h"
#include "app/utils/temporary_files.h"
#include "bench/tool_timing.h"
#include "platform/async/test_event_loop.h"
#include "platform/image/display_decode.h"
#include "platform/image/image_jobs.h"

using namespace quorvane::bench;
namespace fs = std::filesystem;

namespace {

constexpr int kPhotos = 12;
constexpr int kPosts = 30;
constexpr int kPerPost = 3;

// The photos of a download held in memory.
class MemoryDownload : public quorvane::InstagramExport {
public:
    std::vector<quorvane::InstagramExportPost> list;
    quorvane::InstagramMediaFor media;
    std::map<std::string, quorvane::InstagramBytes> bytes;
    const std::vector<quorvane::InstagramExportPost>& posts() const override { return list; }
    const quorvane::InstagramMediaFor& mediaFor() const override { return media; }
    platform::Future<std::optional<quorvane::InstagramBytes>> read(const std::string& name) override {
        auto it = bytes.find(name);
        if (it == bytes.end()) return platform::makeReadyFuture(std::optional<quorvane::InstagramBytes>());
        return platform::makeReadyFuture(std::optional<quorvane::InstagramBytes>(it->second));
    }
    void close() override {}
};

quorvane::InstagramBytes readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return quorvane::InstagramBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = runsFromArgs(argc, argv, 3);
    char dirTemplate[] = "/tmp/instagram-thumbnails-bench-XXXXXX";
    if (!mkdtemp(dirTemplate)) benchDie("instagram_thumbnails_bench", "no temporary folder");
    const fs::path root = dirTemplate;
    // A 12-megapixel photo with detail in it, copied under each name.
    const fs::path source = root / "source.jpg";
    runToolMs({"vips", "gaussnoise", source.string() + "[Q=90]", "4000", "3000"});
    if (!fs::exists(source))
        benchDie("instagram_thumbnails_bench", "vips could not make the photo");
    const quorvane::InstagramBytes photo = readAll(source);
    std::vector<std::string> photos, batch;
    for (int i = 0; i < kPhotos; ++i) {
        photos.push_back((root / ("photo" + std::to_string(i) + ".jpg")).string());
        fs::copy_file(source, photos.back());
    }
    auto download = std::make_shared<MemoryDownload>();
    for (int p = 0; p < kPosts; ++p) {
        quorvane::InstagramExportPost post;
        post.id = "p" + std::to_string(p);
        for (int i = 0; i < kPerPost; ++i) {
            const std::string name = "media/posts/" + post.id + "_" + std::to_string(i) + ".jpg";
            post.images.push_back(name);
            download->media[post.id].push_back(name);
            download->bytes[name] = photo;
            batch.push_back((root / (post.id + "_" + std::to_string(i) + ".jpg")).string());
            fs::copy_file(source, batch.back());
        }
        download->list.push_back(post);
    }
    const std::string out = (root / "out").string();
    fs::create_directories(out);
    std::vector<std::string> thumbTool = {"vipsthumbnail", "-s", "228", "-o", out + "/t_%s.jpg"};
    thumbTool.insert(thumbTool.end(), photos.begin(), photos.end());
    std::vector<std::string> batchTool = {"vipsthumbnail", "-s", "2400", "-o", out + "/b_%s.jpg[Q=85]"};
    batchTool.insert(batchTool.end(), batch.begin(), batch.end());

    platform::TestEventLoop loop;
    auto thumbnails = [&] {
        int decoded = 0;
        for (int i = 0; i < kPhotos; ++i) {
            auto decoding = platform::image::imagingPool().run(
                [bytes = photo] { return platform::image::decodeForDisplay(bytes, 228); });
            loop.runUntilIdle();
            if (decoding.isReady() && !decoding.hasError() && decoding.get()) ++decoded;
        }
        if (decoded != kPhotos) benchDie("instagram_thumbnails_bench", "a thumbnail did not decode");
    };
    auto drafts = [&] {
        int built = 0;
        for (const auto& post : download->list) {
            auto building = quorvane::draftFromInstagramPost(download, post, std::string("Instagram post"));
            loop.runUntilIdle();
            if (building.isReady() && !building.hasError() && building.get()) {
                ++built;
                quorvane::deleteStagedImportFiles(building.get()->files);
            }
        }
        if (built != kPosts) benchDie("instagram_thumbnails_bench", "a post did not become a draft");
    };

    thumbnails();
    runToolMs(thumbTool);
    std::vector<double> thumbApp, thumbToolMs, batchApp, batchToolMs;
    for (int r = 0; r < runs; ++r) {
        auto start = BenchClock::now();
        thumbnails();
        thumbApp.push_back(msSince(start));
        thumbToolMs.push_back(runToolMs(thumbTool));
        start = BenchClock::now();
        drafts();
        batchApp.push_back(msSince(start));
        batchToolMs.push_back(runToolMs(batchTool));
    }
    std::printf("%-58s app %8.1f ms   tool %8.1f ms   ratio %.2f\n", "12 thumbnails of 12 MP JPEGs (vipsthumbnail -s 228)",
                medianOf(thumbApp), medianOf(thumbToolMs), medianOf(thumbApp) / medianOf(thumbToolMs));
    std::printf("%-58s app %8.1f ms   tool %8.1f ms   ratio %.2f\n", "30 posts of 3 images as drafts (vipsthumbnail 2400 Q85)",
                medianOf(batchApp), medianOf(batchToolMs), medianOf(batchApp) / medianOf(batchToolMs));
    quorvane::removeTemporaryFiles();
    fs::remove_all(root);
    return 0;
}
