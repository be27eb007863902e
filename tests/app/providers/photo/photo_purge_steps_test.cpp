#include <gtest/gtest.h>

#include <filesystem>

#include "app/providers/photo/photo_decoder_provider.h"
#include "app/services/auth/session/session_hooks.h"
#include "app/services/image/photo_disk_cache.h"
#include "app/providers/photo/photo_purge_steps.h"
#include "platform/async/test_event_loop.h"
#include "platform/db/database.h"
#include "platform/image/image_disk_cache.h"
#include "platform/state/providers.h"
#include "tests/platform/http/loopback_server.h"

namespace {

TEST(PhotoPurgeSteps, SignOutEmptiesEveryPhotoCache) {
    platform::TestEventLoop loop;
    testing_http::LoopbackServer storage;
    storage.server().Get("/bucket/p.jpg", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Cache-Control", "private, max-age=3600");
        res.set_content("photo", "image/jpeg");
    });
    storage.start();
    char tmpl[] = "/tmp/qv-photopurge-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    platform::ProviderContainer::Options options;
    options.overrides.push_back(quorvane::photoDiskCacheProvider.overrideWith([root = dir + "/quorvane"](platform::Ref) {
        return std::make_shared<quorvane::PhotoDiskCache>(quorvane::PhotoDiskCacheSettings{.root = root});
    }));
    platform::ProviderContainer container(std::move(options));
    quorvane::SessionSteps all;
    quorvane::addPhotoCachePurgeSteps(all);

    auto cacheF = quorvane::photoDiskCacheOf(&container)->store();
    loop.runUntilIdle();
    auto cache = cacheF.get();
    ASSERT_TRUE(cache);
    auto fetchF = cache->fetch(storage.url("/bucket/p.jpg?sig=1"), "k");
    loop.runUntilIdle();
    ASSERT_TRUE(fetchF.hasValue());

    quorvane::PhotoModel parentPhoto;
    parentPhoto.id = "c1";
    parentPhoto.body = std::vector<std::uint8_t>{1, 2, 3};
    quorvane::addToPhotoPrefetchCache({{"msg-1", parentPhoto}});

    quorvane::PhotoModel staged;
    staged.id = "s1";
    staged.body = std::vector<std::uint8_t>{4, 5};
    auto sub = platform::listen(container, quorvane::photoDecoderProvider(staged), [](const auto*, const auto&) {});
    loop.runUntilIdle();
    ASSERT_TRUE(platform::read(container, quorvane::photoDecoderProvider(staged)).hasValue());

    auto purgeF = all.photoDiskCachePurge(container);
    auto& steps = all.purge;
    steps.clearImageCache();
    steps.clearPhotoPrefetchCache();
    steps.invalidatePhotoDecoder(container);
    EXPECT_TRUE(platform::read(container, quorvane::photoDecoderProvider(staged)).isLoading());
    loop.runUntilIdle();
    EXPECT_TRUE(purgeF.hasValue());
    auto countF = cache->entryCount();
    loop.runUntilIdle();
    EXPECT_EQ(countF.get(), 0);
    EXPECT_EQ(quorvane::photoPrefetchCacheSize(), 0u);

    sub.close();
    cache.reset();
    auto closeF = platform::DatabaseFactory::closeAll();
    loop.runUntilIdle();
    std::filesystem::remove_all(dir);
}

}  // namespace
