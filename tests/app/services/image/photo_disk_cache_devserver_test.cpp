// Stored photos through the disk cache against the local backend in this
// process, on a clock the test moves: a re-signed photo comes from disk, a
// lapsed entry is revalidated with a 304, and the sign-out purge empties it.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/repositories/gallery/gallery_repository.h"
#include "app/services/image/photo_disk_cache.h"
#include "platform/state/providers.h"
#include "platform/async/test_event_loop.h"
#include "platform/db/database.h"
#include "platform/image/image_disk_cache.h"
#include "tests/app/api/fake_session.h"
#include "tests/devserver/dev_server_fixture.h"
#include "tests/platform/image/image_fixtures.h"

namespace {

using quorvane::devserver::testing::DevServerTest;

class PhotoDiskCacheDevserverTest : public DevServerTest {
protected:
    void SetUp() override {
        auto options = quorvane::devserver::testing::testOptions(clock_);
        options.requestLog = [this](const std::string& line) {
            std::lock_guard<std::mutex> lock(logMutex);
            if (line.rfind("storage GET", 0) == 0) storageReads.push_back(line);
        };
        startServer(std::move(options));
        char tmpl[] = "/tmp/qv-photocache-dev-XXXXXX";
        dir = mkdtemp(tmpl);
        platform::ProviderContainer::Options containerOptions;
        containerOptions.overrides.push_back(
            quorvane::photoDiskCacheProvider.overrideWith([root = dir + "/quorvane"](platform::Ref) {
                return std::make_shared<quorvane::PhotoDiskCache>(quorvane::PhotoDiskCacheSettings{.root = root});
            }));
        container = std::make_unique<platform::ProviderContainer>(std::move(containerOptions));
        quorvane::ApiConfig config;
        config.apiBaseUrl = "http://127.0.0.1:" + std::to_string(server_->port());
        config.oauthClientId = "11111111-2222-3333-4444-555555555555";
        session.bearer = api().signIn().access;
        quorvane::PollEtagInterceptor::instance()->clear();
        client = quorvane::VexoInstance::create(session.hooks(), std::nullopt, config);
        quorvane::GalleryOptions options2;
        options2.imaging = storage;
        photos = std::make_shared<quorvane::GalleryRepositoryImpl>(client, quorvane::defaultGcsUploadVexo(storage),
                                                                   options2);
    }
    void TearDown() override {
        memory.clear();
        photos.reset();
        client.reset();
        container.reset();
        auto closeF = platform::DatabaseFactory::closeAll();
        loop.runUntilIdle();
        std::filesystem::remove_all(dir);
        DevServerTest::TearDown();
    }
    template <class T>
    T settle(platform::Future<T> f) {
        loop.runUntilIdle();
        EXPECT_TRUE(f.isReady());
        if constexpr (std::is_void_v<T>)
            f.get();
        else
            return f.get();
    }
    // The thumbnail's URL as a read of the photo signs it now.
    std::string thumbNow(const std::string& id) {
        auto read = api().get("/photos/" + id, session.bearer);
        EXPECT_EQ(read.status, 200);
        return read.body.value("urls", quorvane::devserver::testing::Json::object()).value("thumb", "");
    }
    std::vector<std::string> reads() {
        std::lock_guard<std::mutex> lock(logMutex);
        return storageReads;
    }

    platform::TestEventLoop loop;
    testing_api::FakeSession session;
    std::shared_ptr<quorvane::VexoInstance> client;
    std::shared_ptr<quorvane::GalleryRepositoryImpl> photos;
    platform::image::ImageMemoryCache memory;
    const quorvane::ImagingConfig storage{"127.0.0.1", true};
    std::string dir;
    std::unique_ptr<platform::ProviderContainer> container;
    std::mutex logMutex;
    std::vector<std::string> storageReads;
};

TEST_F(PhotoDiskCacheDevserverTest, ReSignedPhotosComeFromDiskAndLapsedOnesAreRevalidated) {
    quorvane::PhotoModel staged;
    staged.id = "client-photo";
    staged.parentId = "gallery-under-test";
    staged.body = quorvane::testing::splitJpeg(800, 600);
    auto outcome = settle(photos->uploadPhotoWithOutcome(staged, {}, {}));
    ASSERT_TRUE(outcome.stored());
    const std::string id = outcome.photo->id;

    const std::string first = thumbNow(id);
    ASSERT_TRUE(quorvane::isDiskCacheable(first, storage)) << first;
    auto diskPhotos = quorvane::photoDiskCacheOf(container.get());
    auto drawn = settle(memory.resolve(quorvane::photoImageProvider(first, diskPhotos, {}, storage), 200));
    EXPECT_EQ(drawn->width(), 200);
    ASSERT_EQ(reads().size(), 1u);

    // Signed again a few seconds later: another URL, the same file.
    clock_.advance(std::chrono::seconds(5));
    const std::string second = thumbNow(id);
    EXPECT_NE(second, first);
    auto again = settle(memory.resolve(quorvane::photoImageProvider(second, diskPhotos, {}, storage), 200));
    EXPECT_EQ(again->width(), 200);
    EXPECT_EQ(reads().size(), 1u);

    // Ten minutes on the entry has lapsed: asked again, answered 304.
    loop.advance(std::chrono::seconds(601));
    clock_.advance(std::chrono::seconds(601));
    session.bearer = api().signIn().access;  // the first token has lapsed too
    const std::string third = thumbNow(id);
    auto renewed = settle(memory.resolve(quorvane::photoImageProvider(third, diskPhotos, {}, storage), 200));
    EXPECT_EQ(renewed->width(), 200);
    ASSERT_EQ(reads().size(), 2u);
    EXPECT_NE(reads()[1].find(" 304"), std::string::npos) << reads()[1];

    // The sign-out purge step.
    settle(diskPhotos->clear());
    auto cache = settle(diskPhotos->store());
    EXPECT_EQ(settle(cache->entryCount()), 0);
}

}  // namespace
