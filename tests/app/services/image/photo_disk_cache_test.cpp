#include <gtest/gtest.h>

#include <filesystem>

#include "app/services/image/photo_disk_cache.h"
#include "platform/async/test_event_loop.h"
#include "platform/db/database.h"
#include "platform/image/image_disk_cache.h"
#include "platform/state/providers.h"
#include "tests/platform/http/loopback_server.h"
#include "tests/platform/image/image_fixtures.h"

using platform::Future;
using platform::TestEventLoop;
using platform::image::ImageMemoryCache;
using quorvane::ImagingConfig;
using testing_http::LoopbackServer;

namespace {

const ImagingConfig kCloud{"storage.googleapis.com", false};

std::string cloudUrl(const std::string& query, const std::string& origin = "https://storage.googleapis.com") {
    return origin + "/bucket/case/p.jpg?" + query;
}

TEST(PhotoDiskCacheRules, CacheabilityFollowsTheSignedResponseCacheControl) {
    const std::string sig = "X-Goog-Date=20260314T092653Z&X-Goog-Expires=3600&X-Goog-Signature=ab";
    struct Case {
        std::string url;
        bool cacheable;
    } cases[] = {
        {cloudUrl(sig + "&response-cache-control=private%2C%20max-age%3D3600"), true},
        {cloudUrl(sig + "&Response-Cache-Control=private,max-age=3600"), true},
        {cloudUrl(sig + "&response-cache-control=no-cache"), false},
        {cloudUrl(sig + "&response-cache-control=private%2C%20%20NO-STORE%20"), false},
        {cloudUrl(sig + "&response-cache-control=No-Store"), false},
        // The last one counts.
        {cloudUrl(sig + "&response-cache-control=no-store&response-cache-control=private"), true},
        {cloudUrl(sig + "&response-cache-control=private&response-cache-control=no-cache"), false},
        {cloudUrl(sig), false},
        // Unsigned, another host, a look-alike host, plain http.
        {cloudUrl("response-cache-control=private"), false},
        {cloudUrl(sig + "&response-cache-control=private", "https://photos.example.com"), false},
        {"https://example.com/?u=storage.googleapis.com&x-goog-signature=1&response-cache-control=private", false},
        {cloudUrl(sig + "&response-cache-control=private", "http://storage.googleapis.com"), false},
    };
    for (const auto& c : cases) EXPECT_EQ(quorvane::isDiskCacheable(c.url, kCloud), c.cacheable) << c.url;
}

TEST(PhotoDiskCacheRules, DiskKeysDropTheQueryOfSignedUrlsOnly) {
    const std::string sig = "X-Goog-Date=20260314T092653Z&X-Goog-Signature=ab";
    struct Case {
        std::string url;
        std::string key;
    } cases[] = {
        {cloudUrl(sig), "https://storage.googleapis.com/bucket/case/p.jpg"},
        {cloudUrl(sig + "#frag"), "https://storage.googleapis.com/bucket/case/p.jpg"},
        {cloudUrl(sig, "https://storage.googleapis.com:8443"), "https://storage.googleapis.com:8443/bucket/case/p.jpg"},
        {cloudUrl(sig, "https://Bucket.Storage.googleapis.com"), "https://bucket.storage.googleapis.com/bucket/case/p.jpg"},
        // Outside URLs keep their query: two images differing only there stay two.
        {cloudUrl("id=1&x-goog-signature=ab", "https://photos.example.com"),
         "https://photos.example.com/bucket/case/p.jpg?id=1&x-goog-signature=ab"},
        {cloudUrl("id=1"), cloudUrl("id=1")},
    };
    for (const auto& c : cases) EXPECT_EQ(quorvane::photoCacheKey(c.url, kCloud), c.key) << c.url;
    EXPECT_EQ(quorvane::photoSignedAt(cloudUrl("x-goog-date=A&X-GOOG-DATE=B")), "A");
    EXPECT_EQ(quorvane::photoSignedAt(cloudUrl("x=1")), "");
}

TEST(PhotoDiskCacheRules, SigningWindowsShareTheDiskEntryAndMemoryEntriesOnlyWithinAWindow) {
    auto url = [](const std::string& date, const std::string& signature) {
        return cloudUrl("X-Goog-Date=" + date + "&X-Goog-Expires=3600&X-Goog-Signature=" + signature +
                        "&response-cache-control=private%2C%20max-age%3D3600");
    };
    auto photos = quorvane::photoDiskCacheOf(nullptr);
    auto a = quorvane::photoImageProvider(url("20260314T092653Z", "one"), photos, {}, kCloud);
    auto b = quorvane::photoImageProvider(url("20260314T092653Z", "two"), photos, {}, kCloud);
    auto c = quorvane::photoImageProvider(url("20260314T102653Z", "three"), photos, {}, kCloud);
    auto* wa = dynamic_cast<quorvane::WindowKeyedPhotoImage*>(a.get());
    auto* wc = dynamic_cast<quorvane::WindowKeyedPhotoImage*>(c.get());
    ASSERT_TRUE(wa && wc);
    EXPECT_EQ(a->cacheKey(), b->cacheKey());
    EXPECT_NE(a->cacheKey(), c->cacheKey());
    EXPECT_EQ(wa->diskKey(), wc->diskKey());

    const std::string outside = "https://photos.example.com/p.jpg?size=1";
    auto plain = quorvane::photoImageProvider(outside, photos, {}, kCloud);
    EXPECT_NE(dynamic_cast<quorvane::NetworkPhotoImage*>(plain.get()), nullptr);
    EXPECT_EQ(quorvane::photoCacheKey(outside, kCloud), outside);
}

class PhotoDiskCacheLoopbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qv-photocache-XXXXXX";
        dir = mkdtemp(tmpl);
        platform::ProviderContainer::Options options;
        options.overrides.push_back(
            quorvane::photoDiskCacheProvider.overrideWith([root = dir + "/quorvane"](platform::Ref) {
                return std::make_shared<quorvane::PhotoDiskCache>(quorvane::PhotoDiskCacheSettings{.root = root});
            }));
        container = std::make_unique<platform::ProviderContainer>(std::move(options));
        server.server().Get(R"(/bucket/(\w+)\.jpg)", [](const httplib::Request& req, httplib::Response& res) {
            if (std::string(req.matches[1]) == "missing") {
                res.status = 404;
                return;
            }
            res.set_header("Cache-Control", "private, max-age=3600");
            res.set_header("ETag", "\"e1\"");
            if (req.get_header_value("If-None-Match") == "\"e1\"") {
                res.status = 304;
                return;
            }
            const auto png = quorvane::testing::splitPng(16, 8);
            res.set_content(std::string(png.begin(), png.end()), "image/png");
        });
        server.start();
    }
    void TearDown() override {
        server.stop();
        memory.clear();
        container.reset();
        auto closeF = platform::DatabaseFactory::closeAll();
        loop.runUntilIdle();
        std::filesystem::remove_all(dir);
    }
    std::string signedUrl(const std::string& object, const std::string& date, const std::string& signature) {
        return server.url("/bucket/" + object + ".jpg?X-Goog-Date=" + date + "&X-Goog-Expires=3600&X-Goog-Signature=" +
                          signature + "&response-cache-control=private%2C%20max-age%3D3600");
    }

    std::shared_ptr<quorvane::PhotoDiskCache> photos() { return quorvane::photoDiskCacheOf(container.get()); }

    TestEventLoop loop;
    LoopbackServer server;
    ImageMemoryCache memory;
    const ImagingConfig loopbackStorage{"127.0.0.1", true};
    std::string dir;
    std::unique_ptr<platform::ProviderContainer> container;
};

TEST_F(PhotoDiskCacheLoopbackTest, ARePhotoSignedPhotoIsDrawnFromDiskWithoutARequest) {
    auto first = memory.resolve(
        quorvane::photoImageProvider(signedUrl("p", "20260314T092653Z", "one"), photos(), {}, loopbackStorage), 16);
    loop.runUntilIdle();
    ASSERT_TRUE(first.hasValue());
    EXPECT_EQ(server.count("/bucket/p.jpg"), 1u);
    auto resigned = memory.resolve(
        quorvane::photoImageProvider(signedUrl("p", "20260314T112653Z", "two"), photos(), {}, loopbackStorage), 16);
    loop.runUntilIdle();
    ASSERT_TRUE(resigned.hasValue());
    EXPECT_NE(first.get().get(), resigned.get().get());  // a memory entry of its own
    EXPECT_EQ(resigned.get()->width(), 16);
    EXPECT_EQ(server.count("/bucket/p.jpg"), 1u);  // the same disk entry

    // Ten minutes on, the photo is asked of the server again and renewed.
    loop.advance(std::chrono::seconds(601));
    auto later = memory.resolve(
        quorvane::photoImageProvider(signedUrl("p", "20260314T122653Z", "three"), photos(), {}, loopbackStorage), 16);
    loop.runUntilIdle();
    ASSERT_TRUE(later.hasValue());
    EXPECT_EQ(server.count("/bucket/p.jpg"), 2u);
    EXPECT_EQ(server.last().header("If-None-Match"), "\"e1\"");
}

TEST_F(PhotoDiskCacheLoopbackTest, OutsideAnyContainerAPhotoIsDownloadedEachTimeAndNothingIsStored) {
    auto own = quorvane::photoDiskCacheOf(nullptr);
    auto storeF = own->store();
    loop.runUntilIdle();
    EXPECT_EQ(storeF.get(), nullptr);
    auto first = memory.resolve(
        quorvane::photoImageProvider(signedUrl("p", "20260314T092653Z", "one"), own, {}, loopbackStorage), 16);
    loop.runUntilIdle();
    ASSERT_TRUE(first.hasValue());
    auto resigned = memory.resolve(
        quorvane::photoImageProvider(signedUrl("p", "20260314T112653Z", "two"), quorvane::photoDiskCacheOf(nullptr),
                                     {}, loopbackStorage),
        16);
    loop.runUntilIdle();
    ASSERT_TRUE(resigned.hasValue());
    EXPECT_EQ(server.count("/bucket/p.jpg"), 2u);
    EXPECT_FALSE(std::filesystem::exists(dir + "/quorvane"));
}

TEST_F(PhotoDiskCacheLoopbackTest, AFailedLoadIsEvictedInAMicrotaskOfItsOwn) {
    auto source = quorvane::photoImageProvider(signedUrl("missing", "20260314T092653Z", "one"), photos(), {}, loopbackStorage);
    const std::string key = source->cacheKey();
    auto failed = memory.resolve(source, 16);
    bool heldWhenTold = false;
    bool told = false;
    failed.onResult([&](const auto*, std::exception_ptr error) {
        told = error != nullptr;
        heldWhenTold = memory.contains(key);
    });
    loop.runUntilIdle();
    EXPECT_TRUE(told);
    EXPECT_TRUE(heldWhenTold);
    EXPECT_FALSE(memory.contains(key));
    auto again = memory.resolve(source, 16);
    loop.runUntilIdle();
    again.ignore();
    EXPECT_EQ(server.count("/bucket/missing.jpg"), 2u);
}

TEST_F(PhotoDiskCacheLoopbackTest, OutsideUrlsGoOutWithoutCredentialsOrApplicationHeaders) {
    auto source = quorvane::photoImageProvider(server.url("/bucket/p.jpg?id=1"), photos(),
                                               platform::Headers{{"Authorization", "Bearer secret"},
                                                                 {"X-Quorvane-App-Version", "1.0"}},
                                               loopbackStorage);
    EXPECT_NE(dynamic_cast<quorvane::NetworkPhotoImage*>(source.get()), nullptr);
    auto image = memory.resolve(source, 16);
    loop.runUntilIdle();
    ASSERT_TRUE(image.hasValue());
    EXPECT_FALSE(server.last().hasHeader("Authorization"));
    EXPECT_FALSE(server.last().hasHeader("X-Quorvane-App-Version"));
}

TEST_F(PhotoDiskCacheLoopbackTest, ClearingReturnsWithinTwoSecondsWhenTheStoreStalls) {
    auto storeF = photos()->store();
    loop.runUntilIdle();
    auto cache = storeF.get();
    ASSERT_TRUE(cache);
    // A transaction that holds the index until the test lets go.
    platform::Promise<void> release;
    auto held = cache->database()->transaction(
        [release](std::shared_ptr<platform::Transaction>) { return release.future(); });
    loop.runUntilIdle();
    auto cleared = photos()->clear();
    loop.advanceOpen(std::chrono::milliseconds(1999));
    EXPECT_FALSE(cleared.isReady());
    loop.advanceOpen(std::chrono::milliseconds(2));
    EXPECT_TRUE(cleared.hasValue());
    release.setValue();
    loop.runUntilIdle();
    EXPECT_TRUE(held.hasValue());
}

}  // namespace
