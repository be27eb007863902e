#include <gtest/gtest.h>

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/async/test_event_loop.h"
#include "platform/image/image_memory_cache.h"
#include "tests/platform/image/image_fixtures.h"

using platform::Future;
using platform::TestEventLoop;
using platform::image::Bytes;
using platform::image::DecodedImage;
using platform::image::ImageMemoryCache;
using platform::image::ImageSource;

namespace {

class CountingSource final : public ImageSource {
public:
    CountingSource(std::string key, Bytes bytes, int* loads) : key_(std::move(key)), bytes_(std::move(bytes)), loads_(loads) {}
    std::string cacheKey() const override { return key_; }
    Future<Bytes> load() override {
        ++*loads_;
        if (bytes_.empty()) return platform::makeFailedFuture<Bytes>(std::runtime_error("no such image"));
        return platform::makeReadyFuture(bytes_);
    }

private:
    std::string key_;
    Bytes bytes_;
    int* loads_;
};

// What an image view keeps of the image it paints: a reference to its surface.
struct SurfaceRelease {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Painting = std::unique_ptr<cairo_surface_t, SurfaceRelease>;
Painting paint(const std::shared_ptr<const DecodedImage>& image) { return Painting(image->newSurface()); }

class ImageMemoryCacheTest : public ::testing::Test {
protected:
    std::shared_ptr<ImageSource> source(const std::string& key, Bytes bytes = quorvane::testing::splitPng(40, 20)) {
        return std::make_shared<CountingSource>(key, std::move(bytes), &loads);
    }
    TestEventLoop loop;
    int loads = 0;
};

// The process keeps one cache while loops come and go (each test runs its
// own): an image kept from an ended loop is loaded again for the loop that
// asks, and answers there.
TEST_F(ImageMemoryCacheTest, AnImageKeptFromAnEndedLoopIsLoadedAgainForTheLoopThatAsks) {
    ImageMemoryCache cache;
    {
        TestEventLoop earlier;
        auto first = cache.resolve(source("png"), 0);
        earlier.runUntilIdle();
        ASSERT_TRUE(first.hasValue());
        ASSERT_TRUE(cache.contains("png"));
    }
    auto again = cache.resolve(source("png"), 0);
    EXPECT_EQ(loads, 2) << "loaded again rather than the ended loop's answer";
    bool answered = false;
    again.onResult([&](const std::shared_ptr<const DecodedImage>* image, std::exception_ptr) { answered = image != nullptr; });
    loop.runUntilIdle();
    EXPECT_TRUE(answered);
    EXPECT_EQ(cache.resolve(source("png"), 0).hasValue(), true);
    EXPECT_EQ(loads, 2) << "this loop's answer is kept";
}

TEST_F(ImageMemoryCacheTest, WithoutADecodeWidthTheImageComesAtItsOwnSize) {
    ImageMemoryCache cache;
    auto png = cache.resolve(source("png"), 0);
    auto jpeg = cache.resolve(source("jpeg", quorvane::testing::splitJpeg(800, 600)), 0);
    loop.runUntilIdle();
    ASSERT_TRUE(png.hasValue());
    ASSERT_TRUE(jpeg.hasValue());
    EXPECT_EQ(std::make_pair(png.get()->width(), png.get()->height()), std::make_pair(40, 20));
    EXPECT_EQ(std::make_pair(jpeg.get()->width(), jpeg.get()->height()), std::make_pair(800, 600));
}

TEST_F(ImageMemoryCacheTest, OneKeyLoadsOnceAndDecodesAtTheAskedWidth) {
    ImageMemoryCache cache;
    auto a = cache.resolve(source("k"), 20);
    auto b = cache.resolve(source("k"), 20);
    loop.runUntilIdle();
    ASSERT_TRUE(a.hasValue());
    EXPECT_EQ(a.get().get(), b.get().get());
    EXPECT_EQ(loads, 1);
    const DecodedImage& image = *a.get();
    EXPECT_EQ(image.width(), 20);
    EXPECT_EQ(image.height(), 10);
    EXPECT_EQ(cache.bytesHeld(), 20u * 10u * 4u);

    GdkPixbuf* pixbuf = image.newPixbuf();
    ASSERT_NE(pixbuf, nullptr);
    EXPECT_EQ(gdk_pixbuf_get_width(pixbuf), 20);
    const guchar* left = gdk_pixbuf_get_pixels(pixbuf);
    EXPECT_GT(left[0], 200);  // red half
    EXPECT_LT(left[2], 50);
    g_object_unref(pixbuf);

    cairo_surface_t* surface = image.newSurface();
    ASSERT_EQ(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS);
    const auto* argb = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(surface));
    EXPECT_EQ(argb[0] >> 24, 255u);
    EXPECT_GT((argb[0] >> 16) & 0xff, 200u);
    EXPECT_LT(argb[19] >> 16 & 0xff, 50u);  // blue half
    cairo_surface_destroy(surface);
}

TEST_F(ImageMemoryCacheTest, EveryViewOfAnImageSharesItsOneSurface) {
    ImageMemoryCache cache;
    auto image = cache.resolve(source("k"), 20);
    loop.runUntilIdle();
    ASSERT_TRUE(image.hasValue());
    cairo_surface_t* first = image.get()->newSurface();
    cairo_surface_t* second = image.get()->newSurface();
    EXPECT_EQ(first, second);
    EXPECT_EQ(cairo_surface_get_reference_count(first), 3u);
    cairo_surface_destroy(second);
    cairo_surface_destroy(first);
    EXPECT_EQ(cairo_surface_get_reference_count(first), 1u);
}

TEST(DecodedImage, PixbufsGetStraightAlphaBack) {
    // Opaque, half, nearly and fully transparent.
    const std::uint8_t pixels[][4] = {{10, 20, 30, 255}, {200, 100, 50, 128}, {255, 0, 0, 3}, {0, 0, 0, 0}};
    platform::image::RgbaImage rgba;
    rgba.width = 4;
    rgba.height = 1;
    for (const auto& p : pixels) rgba.pixels.insert(rgba.pixels.end(), std::begin(p), std::end(p));
    DecodedImage image(rgba);
    EXPECT_EQ(image.byteSize(), 4u * 4u);
    GdkPixbuf* pixbuf = image.newPixbuf();
    ASSERT_NE(pixbuf, nullptr);
    const guchar* out = gdk_pixbuf_get_pixels(pixbuf);
    EXPECT_EQ(std::vector<int>(out, out + 4), (std::vector<int>{10, 20, 30, 255}));
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(out[4 + c], pixels[1][c], 1) << c;
    EXPECT_EQ(out[8 + 3], 3);
    EXPECT_GT(out[8], 200);  // still red, if coarsely
    EXPECT_EQ(out[12 + 3], 0);
    g_object_unref(pixbuf);
}

TEST_F(ImageMemoryCacheTest, AFailureStaysUntilItsKeyIsEvicted) {
    ImageMemoryCache cache;
    auto first = cache.resolve(source("broken", {}), 20);
    loop.runUntilIdle();
    EXPECT_TRUE(first.hasError());
    auto again = cache.resolve(source("broken", {}), 20);
    loop.runUntilIdle();
    EXPECT_TRUE(again.hasError());
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(cache.evict("broken"));
    EXPECT_FALSE(cache.contains("broken"));
    auto third = cache.resolve(source("broken", {}), 20);
    loop.runUntilIdle();
    third.ignore();
    EXPECT_EQ(loads, 2);
}

TEST_F(ImageMemoryCacheTest, TheBudgetLetsTheLeastRecentlyUsedGo) {
    ImageMemoryCache cache(2u * 20u * 10u * 4u);
    for (const char* key : {"a", "b"}) {
        auto f = cache.resolve(source(key), 20);
        loop.runUntilIdle();
    }
    auto touch = cache.resolve(source("a"), 20);  // a is now the more recent
    auto c = cache.resolve(source("c"), 20);
    loop.runUntilIdle();
    EXPECT_TRUE(cache.contains("a"));
    EXPECT_FALSE(cache.contains("b"));
    EXPECT_TRUE(cache.contains("c"));
    EXPECT_LE(cache.bytesHeld(), cache.byteBudget());
    cache.clear();
    EXPECT_EQ(cache.bytesHeld(), 0u);
}

TEST_F(ImageMemoryCacheTest, ImagesAViewPaintsStayOutsideTheBudgetUntilLetGo) {
    const std::size_t one = 20u * 10u * 4u;
    ImageMemoryCache cache(2 * one);
    std::vector<Painting> shown;
    for (const char* key : {"a", "b", "c"}) {
        auto f = cache.resolve(source(key), 20);
        loop.runUntilIdle();
        shown.push_back(paint(f.get()));
    }
    for (const char* key : {"d", "e", "f"}) {
        auto f = cache.resolve(source(key), 20);
        loop.runUntilIdle();
    }
    // Letting a painted image go would free nothing and decode it again.
    for (const char* key : {"a", "b", "c", "e", "f"}) EXPECT_TRUE(cache.contains(key)) << key;
    EXPECT_FALSE(cache.contains("d"));
    EXPECT_EQ(cache.bytesUnshown(), 2 * one);
    EXPECT_EQ(cache.bytesHeld(), 5 * one);
    const int before = loads;
    auto again = cache.resolve(source("a"), 20);
    EXPECT_EQ(paint(again.get()).get(), shown.front().get());
    EXPECT_EQ(loads, before);

    // Once no view paints them they count, and the next load trims them.
    shown.clear();
    auto g = cache.resolve(source("g"), 20);
    loop.runUntilIdle();
    EXPECT_EQ(cache.bytesUnshown(), 2 * one);
    EXPECT_EQ(cache.bytesHeld(), 2 * one);
    EXPECT_TRUE(cache.contains("a"));  // asked for again last
    EXPECT_TRUE(cache.contains("g"));
    EXPECT_FALSE(cache.contains("b"));
}

TEST_F(ImageMemoryCacheTest, PastTheCapShownImagesLeaveTooOldestFirst) {
    const std::size_t one = 20u * 10u * 4u;
    ImageMemoryCache cache(2 * one, 3 * one);
    std::vector<Painting> shown;
    for (const char* key : {"a", "b", "c", "d"}) {
        auto f = cache.resolve(source(key), 20);
        loop.runUntilIdle();
        shown.push_back(paint(f.get()));
    }
    EXPECT_FALSE(cache.contains("a"));
    for (const char* key : {"b", "c", "d"}) EXPECT_TRUE(cache.contains(key)) << key;
    EXPECT_LE(cache.bytesHeld(), 3 * one);
}

TEST_F(ImageMemoryCacheTest, TheProcessCacheKeepsItsBudgetOfUnshownPhotosWhateverWasScrolledPast) {
    ImageMemoryCache& cache = ImageMemoryCache::shared();
    cache.clear();
    // A feed's worth of photos, each decoded, shown and scrolled past.
    const Bytes photo = quorvane::testing::splitJpeg(640, 480);
    std::size_t decoded = 0;
    for (int i = 0; i < 80; ++i) {
        auto f = cache.resolve(source("photo-" + std::to_string(i), photo), 640);
        loop.runUntilIdle();
        ASSERT_TRUE(f.hasValue());
        decoded += f.get()->byteSize();
    }
    EXPECT_GT(decoded, 3 * ImageMemoryCache::kDefaultByteBudget);
    EXPECT_LE(cache.bytesUnshown(), ImageMemoryCache::kDefaultByteBudget);
    EXPECT_LE(cache.bytesHeld(), ImageMemoryCache::kDefaultByteBudget);
    EXPECT_TRUE(cache.contains("photo-79"));
    EXPECT_FALSE(cache.contains("photo-0"));
    cache.clear();
}

}  // namespace
