#include <gtest/gtest.h>

#include "app/providers/photo/fresh_photo_url_provider.h"
#include "app/repositories/gallery/gallery_repository_provider.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "platform/time/clock.h"
#include "tests/app/providers/photo/fake_photo_gallery.h"

using platform::DateTime;
using platform::TestEventLoop;
using quorvane::PhotoModel;

namespace {

const DateTime kNow = DateTime::utc(2026, 3, 14, 10, 0, 0);

// A signed URL of the build's storage host that lapses `expiresIn` after now.
std::string freshSignedUrl(std::chrono::seconds expiresIn, const std::string& object = "p") {
    // Signed an hour ago for an hour more than asked.
    return "http://127.0.0.1:9/bucket/" + object +
           ".jpg?X-Goog-Date=20260314T090000Z&X-Goog-Expires=" + std::to_string(3600 + expiresIn.count()) +
           "&X-Goog-Signature=ab";
}

PhotoModel storedPhoto(std::optional<std::string> thumb = {}, std::optional<std::string> medium = {}) {
    PhotoModel p;
    p.id = "ph1";
    p.thumbUrl = std::move(thumb);
    p.mediumUrl = std::move(medium);
    return p;
}

class FreshPhotoTest : public ::testing::Test {
protected:
    FreshPhotoTest() {
        loop.setWallTime(kNow.toWallTime());
        gallery = std::make_shared<quorvane::testing::ScriptedPhotoGallery>();
        platform::ProviderContainer::Options o;
        o.overrides.push_back(quorvane::galleryRepositoryProvider.overrideWithValue(gallery));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
    }
    ~FreshPhotoTest() override {
        container.reset();
        loop.runUntilIdle();
    }
    std::optional<PhotoModel> readFresh(const std::string& id) {
        auto f = platform::readFuture(*container, quorvane::freshPhotoProvider(id));
        loop.runUntilIdle();
        return f.get();
    }

    TestEventLoop loop;
    std::shared_ptr<quorvane::testing::ScriptedPhotoGallery> gallery;
    std::unique_ptr<platform::ProviderContainer> container;
};

TEST(FreshPhotoLifetime, HoldsUntilAMinuteBeforeTheEarliestExpiry) {
    const platform::FixedClock clock(kNow);
    struct Case {
        PhotoModel photo;
        std::int64_t seconds;
    } cases[] = {
        {storedPhoto(), 600},
        {storedPhoto("https://photos.example.com/p.jpg?x-goog-date=20260314T090000Z&x-goog-expires=1"), 600},
        {storedPhoto(freshSignedUrl(std::chrono::seconds(900))), 840},
        {storedPhoto(freshSignedUrl(std::chrono::seconds(900)), freshSignedUrl(std::chrono::seconds(300))), 240},
        {storedPhoto(freshSignedUrl(std::chrono::seconds(30))), -30},
        {storedPhoto(""), 600},
    };
    for (const auto& c : cases) {
        const auto hold = quorvane::freshPhotoCacheLifetime(c.photo, clock);
        EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(hold).count(), c.seconds)
            << c.photo.thumbUrl.value_or("-");
    }
}

TEST_F(FreshPhotoTest, APhotoWithoutExpiryIsHeldTenMinutesThenSignedAgain) {
    gallery->byId["ph1"] = storedPhoto();
    ASSERT_TRUE(readFresh("ph1"));
    loop.advance(std::chrono::seconds(599));
    ASSERT_TRUE(readFresh("ph1"));
    EXPECT_EQ(gallery->byIdCalls, 1);
    loop.advance(std::chrono::seconds(2));
    ASSERT_TRUE(readFresh("ph1"));
    EXPECT_EQ(gallery->byIdCalls, 2);
}

TEST_F(FreshPhotoTest, APhotoExpiringWithinTheMarginIsReadAgainEveryTime) {
    gallery->byId["ph1"] = storedPhoto(freshSignedUrl(std::chrono::seconds(30)));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(readFresh("ph1"));
    EXPECT_EQ(gallery->byIdCalls, 3);
}

TEST_F(FreshPhotoTest, WatchersShareOneReadAndTheTimerStopsWithTheProvider) {
    gallery->byId["ph1"] = storedPhoto(freshSignedUrl(std::chrono::seconds(900)));
    auto sub = platform::listen(*container, quorvane::freshPhotoProvider("ph1"), [](const auto*, const auto&) {});
    ASSERT_TRUE(readFresh("ph1"));
    ASSERT_TRUE(readFresh("ph1"));
    EXPECT_EQ(gallery->byIdCalls, 1);
    EXPECT_EQ(loop.pendingTimers(), 1u);
    platform::invalidate(*container, quorvane::freshPhotoProvider("ph1"));
    loop.runUntilIdle();
    sub.close();
    loop.runUntilIdle();
    EXPECT_EQ(gallery->byIdCalls, 2);
}

TEST_F(FreshPhotoTest, FailuresAndUnknownIdsGiveNoneAndAreTriedAgain) {
    EXPECT_FALSE(readFresh(""));
    EXPECT_EQ(gallery->byIdCalls, 0);
    EXPECT_FALSE(readFresh("gone"));
    gallery->failReads = true;
    EXPECT_FALSE(readFresh("ph1"));
    gallery->failReads = false;
    gallery->byId["ph1"] = storedPhoto();
    EXPECT_TRUE(readFresh("ph1"));
    EXPECT_EQ(gallery->byIdCalls, 3);
}

TEST(FreshPhotoUrls, TierAndEnhancedUrlsOfAPhotoOrNone) {
    EXPECT_FALSE(quorvane::freshTieredUrl(std::nullopt, quorvane::ImageTier::thumb));
    EXPECT_FALSE(quorvane::freshEnhancedUrl(std::nullopt));
    PhotoModel p = storedPhoto("https://cdn.example.com/t.jpg");
    EXPECT_EQ(quorvane::freshTieredUrl(p, quorvane::ImageTier::thumb), "https://cdn.example.com/t.jpg");
    EXPECT_FALSE(quorvane::freshEnhancedUrl(p));
    p.enhancedUrl = "https://cdn.example.com/e.jpg";
    EXPECT_EQ(quorvane::freshEnhancedUrl(p), "https://cdn.example.com/e.jpg");
}

}  // namespace
