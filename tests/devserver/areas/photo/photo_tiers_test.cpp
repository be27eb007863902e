// What the server makes of an uploaded photo: the size tiers and the
// enhanced copy for each kind of upload, the work staying on the thread
// that asked for it, and the objects made once whoever asks first; and a
// seed photo, drawn by its first reader.
#include <gtest/gtest.h>
#include <vips/vips.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "devserver/areas/enhance_preview/enhance_api.h"
#include "devserver/areas/photo/photo_tiers.h"
#include "tests/platform/image/image_fixtures.h"

namespace quorvane::devserver {
namespace {

using platform::image::Bytes;

std::string tierBytesText(const Bytes& b) { return std::string(b.begin(), b.end()); }
Bytes tierTextBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A JPEG of `bands` (1 or 3) from the pixels `level(x, y, band)` gives.
template <class Level>
Bytes tierTestJpeg(int width, int height, int bands, int quality, Level level) {
    platform::image::initImaging();
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * bands);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int b = 0; b < bands; ++b)
                pixels[(static_cast<std::size_t>(y) * width + x) * bands + b] = level(x, y, b);
    VipsImage* img = vips_image_new_from_memory(pixels.data(), pixels.size(), width, height, bands, VIPS_FORMAT_UCHAR);
    img->Type = bands == 1 ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB;
    void* buffer = nullptr;
    size_t length = 0;
    const int r = vips_jpegsave_buffer(img, &buffer, &length, "Q", quality, nullptr);
    g_object_unref(img);
    if (r != 0) throw std::runtime_error("tier test JPEG");
    Bytes out(static_cast<std::uint8_t*>(buffer), static_cast<std::uint8_t*>(buffer) + length);
    g_free(buffer);
    return out;
}

// Shading under noise, as a camera's photo compresses.
Bytes noisyTierJpeg(int width, int height) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> noise(-20, 20);
    return tierTestJpeg(width, height, 3, 92, [&](int x, int y, int b) {
        const int base = b == 0 ? 60 + 120 * x / width : b == 1 ? 90 + 100 * y / height : 140;
        return static_cast<std::uint8_t>(std::clamp(base + noise(random), 0, 255));
    });
}

double meanLevel(const Bytes& image) {
    auto rgba = platform::image::decodeRgbaAtWidth(image, 200);
    if (!rgba) return -1;
    double sum = 0;
    for (std::size_t i = 0; i < rgba->pixels.size(); ++i)
        if (i % 4 != 3) sum += rgba->pixels[i];
    return sum / (rgba->pixels.size() / 4 * 3);
}

struct Shown {
    int width = 0;
    int height = 0;
};

TEST(DevserverPhotoTiersTest, EachKindOfUploadGetsItsTiersUprightAndWithoutMetadata) {
    struct Case {
        const char* name;
        Bytes original;
        Shown medium, thumb, enhanced;
        // Where the red half of a split picture is, when there is one.
        enum { none, left, top } red;
    };
    const Case cases[] = {
        {"large JPEG", noisyTierJpeg(2400, 1800), {1080, 810}, {400, 300}, {2400, 1800}, Case::none},
        {"small JPEG", testing::splitJpeg(300, 200), {300, 200}, {300, 200}, {300, 200}, Case::left},
        {"odd sides", testing::splitJpeg(1999, 1001), {1080, 541}, {400, 200}, {1999, 1001}, Case::left},
        {"grey JPEG", tierTestJpeg(800, 600, 1, 90, [](int x, int, int) { return std::uint8_t(x % 256); }),
         {800, 600}, {400, 300}, {800, 600}, Case::none},
        {"turned JPEG", testing::withPhoneMetadata(testing::splitJpeg(1600, 1200), 6), {1080, 1440}, {400, 533},
         {1200, 1600}, Case::top},
        {"PNG", testing::splitPng(1200, 900), {1080, 810}, {400, 300}, {1200, 900}, Case::left},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PhotoObjects made = derivedObjectsOf(tierBytesText(c.original));
        const std::pair<const char*, Shown> expected[] = {
            {"medium", c.medium}, {"thumb", c.thumb}, {kEnhancedTier, c.enhanced}};
        ASSERT_EQ(made.size(), 3u);
        for (const auto& [tier, shown] : expected) {
            SCOPED_TRACE(tier);
            ASSERT_TRUE(made.count(tier));
            const Bytes bytes = tierTextBytes(*made.at(tier));
            const auto header = platform::image::readHeader(bytes);
            ASSERT_TRUE(header);
            EXPECT_EQ(header->format, platform::image::ImageFormat::jpeg);
            EXPECT_EQ(header->width, shown.width);
            EXPECT_EQ(header->height, shown.height);
            EXPECT_FALSE(testing::readExif(bytes).any);
            auto rgba = platform::image::decodeRgbaAtWidth(bytes, shown.width);
            ASSERT_TRUE(rgba);
            if (c.red == Case::left) {
                EXPECT_EQ(testing::colourAt(*rgba, rgba->width / 4, rgba->height / 2), "red");
                EXPECT_EQ(testing::colourAt(*rgba, rgba->width * 3 / 4, rgba->height / 2), "blue");
            } else if (c.red == Case::top) {
                EXPECT_EQ(testing::colourAt(*rgba, rgba->width / 2, rgba->height / 4), "red");
                EXPECT_EQ(testing::colourAt(*rgba, rgba->width / 2, rgba->height * 3 / 4), "blue");
            }
        }
        if (c.red == Case::none) {
            // Lifted by the gain and the offset; a split picture is at its
            // limits already.
            EXPECT_GT(meanLevel(tierTextBytes(*made.at(kEnhancedTier))), meanLevel(c.original) + kEnhanceOffset);
        }
    }
    EXPECT_TRUE(derivedObjectsOf("not an image").empty());
    EXPECT_TRUE(sizeTiersOf("not an image").empty());
    EXPECT_EQ(sizeTiersOf(tierBytesText(testing::splitJpeg(600, 400))).size(), 2u);
}

TEST(DevserverPhotoTiersTest, TheMediumAveragesThePixelsItCovers) {
    // One-pixel stripes, black and white: each medium pixel covers two.
    const Bytes stripes = tierTestJpeg(2160, 64, 1, 100, [](int x, int, int) { return std::uint8_t(x % 2 ? 255 : 0); });
    const PhotoObjects made = sizeTiersOf(tierBytesText(stripes));
    ASSERT_TRUE(made.count("medium"));
    auto medium = platform::image::decodeRgbaAtWidth(tierTextBytes(*made.at("medium")), 1080);
    ASSERT_TRUE(medium);
    ASSERT_EQ(medium->width, 1080);
    int far = 0;
    for (std::size_t i = 0; i < medium->pixels.size(); i += 4)
        if (std::abs(int(medium->pixels[i]) - 128) > 24) ++far;
    EXPECT_EQ(far, 0);
}

double threadCpuMs(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

TEST(DevserverPhotoTiersTest, AnUploadedPhotosObjectsAreMadeOnTheAskingThreadAlone) {
    // The workers run at a low priority; threads of an image library, made
    // at the priority of whoever needed them first, would take the work
    // away from it.
    const std::string original = tierBytesText(noisyTierJpeg(2400, 1800));
    const double threadBefore = threadCpuMs(CLOCK_THREAD_CPUTIME_ID);
    const double processBefore = threadCpuMs(CLOCK_PROCESS_CPUTIME_ID);
    const PhotoObjects made = derivedObjectsOf(original);
    const double thread = threadCpuMs(CLOCK_THREAD_CPUTIME_ID) - threadBefore;
    const double others = threadCpuMs(CLOCK_PROCESS_CPUTIME_ID) - processBefore - thread;
    ASSERT_EQ(made.size(), 3u);
    EXPECT_LT(others, 0.1 * thread + 2.0) << "this thread " << thread << " ms";
}

TEST(DevserverPhotoTiersTest, AReaderGetsObjectsNoWorkerMadeAndEveryoneGetsTheSameOnes) {
    auto original = std::make_shared<const std::string>(tierBytesText(testing::splitJpeg(1200, 900)));
    // Never handed to a worker: the reader makes them.
    StoredPhoto photo;
    photo.finalized = true;
    photo.objects["original"] = original;
    photo.derived = std::make_shared<const DerivedObjects>(original, 42);
    photo.settleDerived();
    EXPECT_FALSE(photo.derived);
    for (const char* tier : {"original", "medium", "thumb", kEnhancedTier})
        EXPECT_TRUE(photo.objects.count(tier)) << tier;
    EXPECT_EQ(photo.enhanceReadyAt, 42);

    // Two asking at once: one makes them, the other waits for them.
    const DerivedObjects shared(original, 0);
    std::shared_ptr<const std::string> seen[2];
    std::thread other([&] { seen[1] = shared.objects().at("medium"); });
    seen[0] = shared.objects().at("medium");
    other.join();
    ASSERT_TRUE(seen[0]);
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(shared.objects().at("medium"), seen[0]);
}


TEST(DevserverPhotoTiersTest, ObjectsMadeByAFunctionAreMadeByTheFirstOfManyAskingAtOnceAndNamedBefore) {
    std::atomic<int> calls{0};
    const auto bytes = std::make_shared<const std::string>("made");
    const DerivedObjects later(
        [&] {
            ++calls;
            return PhotoObjects{{"original", bytes}};
        },
        {"original"});
    ASSERT_TRUE(later.names());
    EXPECT_EQ(*later.names(), std::set<std::string>{"original"});
    EXPECT_FALSE(later.made());
    EXPECT_EQ(calls, 0);
    std::vector<std::thread> askers;
    std::shared_ptr<const std::string> seen[4];
    for (auto& s : seen) askers.emplace_back([&] { s = later.objects().at("original"); });
    for (auto& t : askers) t.join();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(later.made());
    for (const auto& s : seen) EXPECT_EQ(s, bytes);
    // An upload's are named only once made.
    EXPECT_FALSE(DerivedObjects(bytes, 0).names());
}

TEST(DevserverPhotoTiersTest, ASeedPhotoIsDrawnByItsFirstReadOnceAndAlikeWhicheverObjectIsReadFirst) {
    // Looks of their own, which nothing else in the process draws.
    const std::pair<const char*, double> firstReads[] = {{"thumb", 0.31}, {"original", 0.37}, {"medium", 0.43}};
    for (const auto& [first, hue] : firstReads) {
        SCOPED_TRACE(first);
        const PhotoObjects drawnNow = drawSeedPicture(hue, 240, 180);
        ASSERT_EQ(drawnNow.size(), 3u);
        const StoredPhoto photo = drawnSeedPhoto("seed", "owner", "parent", 0, hue, 240, 180, 0);
        const StoredPhoto copy = photo;  // as a request's snapshot holds it
        ASSERT_TRUE(photo.derived);
        EXPECT_FALSE(photo.derived->made());
        for (const auto& [name, bytes] : drawnNow) EXPECT_TRUE(photo.hasObject(name)) << name;
        EXPECT_FALSE(photo.hasObject(kEnhancedTier));
        EXPECT_FALSE(photo.derived->made());
        EXPECT_TRUE(photo.objects.empty());

        // Two readers at once, one of `first`, one of the original, on copies.
        std::shared_ptr<const std::string> other;
        std::thread reader([&] { other = copy.object("original"); });
        const auto firstBytes = photo.object(first);
        reader.join();
        ASSERT_TRUE(firstBytes);
        EXPECT_EQ(*firstBytes, *drawnNow.at(first));
        EXPECT_EQ(photo.object("original"), other);
        for (const auto& [name, bytes] : drawnNow) {
            ASSERT_TRUE(photo.object(name)) << name;
            EXPECT_EQ(*photo.object(name), *bytes) << name;
            EXPECT_EQ(photo.object(name), copy.object(name)) << name;
        }
        EXPECT_FALSE(photo.object(kEnhancedTier));
    }
}

}  // namespace
}  // namespace quorvane::devserver
