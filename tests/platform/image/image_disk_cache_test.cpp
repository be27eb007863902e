#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>

#include "platform/async/test_event_loop.h"
#include "platform/db/database.h"
#include "platform/image/image_disk_cache.h"
#include "tests/platform/http/loopback_server.h"

using platform::Future;
using platform::Headers;
using platform::TestEventLoop;
using platform::WallTime;
using platform::image::CachedImageFile;
using platform::image::ImageDiskCache;
using platform::image::ImageDiskCacheConfig;
using testing_http::LoopbackServer;

namespace {

unsigned diskCacheModeOf(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 0777;
}

class ImageDiskCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qv-imgcache-XXXXXX";
        root = std::string(mkdtemp(tmpl)) + "/quorvane";
        loop.setWallTime(WallTime(std::chrono::seconds(1'800'000'000)));
        server.server().Get(R"(/img/(\w+))", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string name = req.matches[1];
            if (name == "stall") server.waitGate();
            if (refused) {
                res.status = 403;
                return;
            }
            res.set_header("ETag", "\"v-" + name + "\"");
            res.set_header("Last-Modified", "Sun, 06 Nov 2033 08:49:37 GMT");
            if (!cacheControl.empty()) res.set_header("Cache-Control", cacheControl);
            if (req.get_header_value("If-None-Match") == "\"v-" + name + "\"") {
                res.status = 304;
                return;
            }
            res.set_content("bytes of " + name, "image/jpeg");
        });
        server.start();
    }
    void TearDown() override {
        server.stop();
        auto closeF = platform::DatabaseFactory::closeAll();
        loop.runUntilIdle();
        std::filesystem::remove_all(std::filesystem::path(root).parent_path());
    }

    std::shared_ptr<ImageDiskCache> openCache(ImageDiskCacheConfig config = {}) {
        if (config.storeKey.empty()) config.storeKey = "testPhotos";
        config.root = root;
        auto f = ImageDiskCache::open(std::move(config));
        loop.runUntilIdle();
        return f.get();
    }
    CachedImageFile fetchNow(ImageDiskCache& cache, const std::string& name, Headers headers = {}) {
        auto f = cache.fetch(server.url("/img/" + name + "?sig=" + std::to_string(++signature)), "key-" + name,
                             std::move(headers));
        loop.runUntilIdle();
        return f.get();
    }

    TestEventLoop loop;
    LoopbackServer server;
    std::string root;
    std::string cacheControl = "private, max-age=3600";
    std::atomic<bool> refused{false};
    int signature = 0;
};

TEST_F(ImageDiskCacheTest, AKeyIsDownloadedOnceAndThenReadFromPrivateFiles) {
    auto cache = openCache();
    CachedImageFile first = fetchNow(*cache, "a");
    EXPECT_EQ(first.origin, CachedImageFile::Origin::downloaded);
    EXPECT_EQ(std::string(first.bytes.begin(), first.bytes.end()), "bytes of a");
    // Another signature of the same key: no request.
    CachedImageFile second = fetchNow(*cache, "a");
    EXPECT_EQ(second.origin, CachedImageFile::Origin::disk);
    EXPECT_EQ(second.bytes, first.bytes);
    EXPECT_EQ(server.count("/img/a"), 1u);
    EXPECT_EQ(diskCacheModeOf(root), 0700u);
    EXPECT_EQ(diskCacheModeOf(cache->directory()), 0700u);
    EXPECT_EQ(diskCacheModeOf(first.path), 0600u);

    // A new process finds the entry in the index.
    cache.reset();
    auto closeF = platform::DatabaseFactory::closeAll();
    loop.runUntilIdle();
    auto reopened = openCache();
    EXPECT_EQ(fetchNow(*reopened, "a").origin, CachedImageFile::Origin::disk);
    EXPECT_EQ(server.count("/img/a"), 1u);
}

TEST_F(ImageDiskCacheTest, ValidityIsCappedAndA304RenewsTheEntry) {
    ImageDiskCacheConfig config;
    config.maxValidity = std::chrono::seconds(600);
    auto cache = openCache(config);
    fetchNow(*cache, "a");
    loop.advance(std::chrono::seconds(599));
    EXPECT_EQ(fetchNow(*cache, "a").origin, CachedImageFile::Origin::disk);
    loop.advance(std::chrono::seconds(2));
    CachedImageFile renewed = fetchNow(*cache, "a");
    EXPECT_EQ(renewed.origin, CachedImageFile::Origin::revalidated);
    EXPECT_EQ(std::string(renewed.bytes.begin(), renewed.bytes.end()), "bytes of a");
    auto seen = server.last();
    EXPECT_EQ(seen.header("If-None-Match"), "\"v-a\"");
    EXPECT_EQ(seen.header("If-Modified-Since"), "Sun, 06 Nov 2033 08:49:37 GMT");
    // Renewed for another ten minutes.
    loop.advance(std::chrono::seconds(500));
    EXPECT_EQ(fetchNow(*cache, "a").origin, CachedImageFile::Origin::disk);
    EXPECT_EQ(server.count("/img/a"), 2u);
}

TEST_F(ImageDiskCacheTest, NoCacheRevalidatesEveryTimeAndARefusalRemovesTheEntry) {
    cacheControl = "no-cache";
    auto cache = openCache();
    fetchNow(*cache, "a");
    EXPECT_EQ(fetchNow(*cache, "a").origin, CachedImageFile::Origin::revalidated);
    refused = true;
    auto f = cache->fetch(server.url("/img/a"), "key-a");
    loop.runUntilIdle();
    EXPECT_TRUE(f.hasError());
    auto countF = cache->entryCount();
    loop.runUntilIdle();
    EXPECT_EQ(countF.get(), 0);
}

TEST_F(ImageDiskCacheTest, DownloadsCarryNoCredentialsOrApplicationHeaders) {
    auto cache = openCache();
    fetchNow(*cache, "a",
             Headers{{"Authorization", "Bearer secret"},
                     {"Cookie", "sid=1"},
                     {"X-Quorvane-App-Version", "1.0"},
                     {"Accept", "image/*"}});
    auto seen = server.last();
    EXPECT_FALSE(seen.hasHeader("Authorization"));
    EXPECT_FALSE(seen.hasHeader("Cookie"));
    EXPECT_FALSE(seen.hasHeader("X-Quorvane-App-Version"));
    EXPECT_EQ(seen.header("Accept"), "image/*");
}

TEST_F(ImageDiskCacheTest, TheCapAndTheStalePeriodRemoveTheLeastRecentlyUsed) {
    ImageDiskCacheConfig config;
    config.maxEntries = 2;
    config.stalePeriod = std::chrono::hours(1);
    auto cache = openCache(config);
    CachedImageFile a = fetchNow(*cache, "a");
    fetchNow(*cache, "b");
    fetchNow(*cache, "a");  // a is now the more recent
    fetchNow(*cache, "c");  // b leaves
    auto countF = cache->entryCount();
    loop.runUntilIdle();
    EXPECT_EQ(countF.get(), 2);
    EXPECT_EQ(fetchNow(*cache, "a").origin, CachedImageFile::Origin::disk);
    EXPECT_EQ(fetchNow(*cache, "b").origin, CachedImageFile::Origin::downloaded);

    // Nothing used for over an hour: the next write takes the old ones out.
    loop.advance(std::chrono::minutes(61));
    fetchNow(*cache, "d");
    EXPECT_FALSE(std::filesystem::exists(a.path));
    auto leftF = cache->entryCount();
    loop.runUntilIdle();
    EXPECT_EQ(leftF.get(), 1);
}

TEST_F(ImageDiskCacheTest, DownloadsAreLimitedAndOneKeyIsFetchedOnce) {
    ImageDiskCacheConfig config;
    config.maxConcurrentDownloads = 2;
    auto cache = openCache(config);
    std::vector<Future<CachedImageFile>> fetches;
    for (int i = 0; i < 5; ++i)
        fetches.push_back(cache->fetch(server.url("/img/stall?n=" + std::to_string(i)), "key-" + std::to_string(i)));
    fetches.push_back(cache->fetch(server.url("/img/stall?n=again"), "key-0"));
    ASSERT_TRUE(loop.runUntil([&] { return server.count("/img/stall") >= 2; }));
    EXPECT_EQ(cache->downloadsInFlight(), 2);
    EXPECT_EQ(server.count("/img/stall"), 2u);
    server.openGate();
    loop.runUntilIdle();
    for (auto& f : fetches) EXPECT_TRUE(f.hasValue());
    EXPECT_EQ(server.count("/img/stall"), 5u);
    EXPECT_EQ(cache->downloadsInFlight(), 0);
}

TEST_F(ImageDiskCacheTest, ClearRemovesFilesAndALateDownloadStaysOut) {
    auto cache = openCache();
    CachedImageFile a = fetchNow(*cache, "a");
    auto late = cache->fetch(server.url("/img/stall"), "key-stall");
    ASSERT_TRUE(loop.runUntil([&] { return server.count("/img/stall") == 1; }));
    auto clearF = cache->clear();
    server.openGate();
    loop.runUntilIdle();
    EXPECT_TRUE(clearF.hasValue());
    EXPECT_TRUE(late.hasValue());
    EXPECT_FALSE(std::filesystem::exists(a.path));
    EXPECT_FALSE(std::filesystem::exists(late.get().path));
    auto countF = cache->entryCount();
    loop.runUntilIdle();
    EXPECT_EQ(countF.get(), 0);
}

TEST(ImageDiskCacheValidity, ReadsCacheControlThenExpires) {
    const WallTime now(std::chrono::seconds(1'000'000'000));
    struct Case {
        Headers headers;
        std::optional<std::int64_t> secondsValid;
    } cases[] = {
        {Headers{{"Cache-Control", "private, max-age=3600"}}, 3600},
        {Headers{{"Cache-Control", "Private, MAX-AGE=60"}}, 60},
        {Headers{{"Cache-Control", "max-age=60, No-Cache"}}, 0},
        {Headers{{"Cache-Control", " no-store "}}, 0},
        {Headers{{"Cache-Control", "max-age=abc"}, {"Expires", "Sun, 09 Sep 2001 01:48:20 GMT"}}, 100},
        {Headers{{"Expires", "Sun, 09 Sep 2001 01:48:20 GMT"}}, 100},
        {Headers{{"Expires", "0"}}, 0},
        {Headers{}, std::nullopt},
    };
    for (const auto& c : cases) {
        auto valid = platform::image::responseValidUntil(c.headers, now);
        ASSERT_EQ(valid.has_value(), c.secondsValid.has_value());
        if (valid) {
            EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(*valid - now).count(), *c.secondsValid);
        }
    }
}

}  // namespace
