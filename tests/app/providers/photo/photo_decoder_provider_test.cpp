#include <gtest/gtest.h>
#include <glib.h>

#include "app/api/vexo_instance.h"
#include "app/api/poll_etag_interceptor.h"
#include "app/providers/photo/photo_decoder_provider.h"
#include "app/repositories/gallery/gallery_repository_provider.h"
#include "app/services/image/photo_disk_cache.h"
#include "platform/async/developer_lines.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "tests/app/providers/photo/fake_photo_gallery.h"
#include "tests/platform/http/loopback_server.h"

using platform::TestEventLoop;
using quorvane::PhotoBytes;
using quorvane::PhotoModel;
using testing_http::LoopbackServer;

namespace {

PhotoBytes decoderBytesOf(const std::string& text) { return PhotoBytes(text.begin(), text.end()); }

std::string decoderBase64Of(const std::string& text) {
    gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(text.data()), text.size());
    std::string out = encoded;
    g_free(encoded);
    return out;
}

class PhotoDecoderTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (LoopbackServer* s : {&api, &outside}) {
            s->server().Get(R"(/photos/(\w+))", [](const httplib::Request& req, httplib::Response& res) {
                if (std::string(req.matches[1]) == "missing") {
                    res.status = 404;
                    return;
                }
                res.set_content("api bytes of " + std::string(req.matches[1]), "application/octet-stream");
            });
            s->start();
        }
        quorvane::PollEtagInterceptor::instance()->clear();
        quorvane::ApiConfig config;
        config.apiBaseUrl = api.url();
        config.oauthClientId = "11111111-2222-3333-4444-555555555555";
        auto hooks = std::make_shared<quorvane::RestSessionHooks>();
        hooks->currentBearer = [] { return std::optional<std::string>("member-bearer"); };
        hooks->appVersion = [] { return std::optional<std::string>("9.9.9"); };
        gallery = std::make_shared<quorvane::testing::ScriptedPhotoGallery>();
        platform::ProviderContainer::Options o;
        o.overrides.push_back(quorvane::apiConfigProvider.overrideWithValue(config));
        o.overrides.push_back(quorvane::restSessionHooksProvider.overrideWithValue(hooks));
        o.overrides.push_back(quorvane::galleryRepositoryProvider.overrideWithValue(gallery));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        quorvane::clearPhotoPrefetchCache();
    }
    void TearDown() override {
        container.reset();
        loop.runUntilIdle();
        quorvane::clearPhotoPrefetchCache();
    }
    // A view that watches the photo until its bytes are in, then leaves.
    platform::Future<std::optional<PhotoBytes>> decode(const PhotoModel& photo) {
        auto sub = std::make_shared<platform::ProviderSubscription>(platform::listen(
            *container, quorvane::photoDecoderProvider(photo), [](const auto*, const auto&) {}));
        auto f = platform::readFuture(*container, quorvane::photoDecoderProvider(photo));
        f.onResult([sub](const auto*, const auto&) { sub->close(); });
        return f;
    }
    std::optional<PhotoBytes> decodeNow(const PhotoModel& photo) {
        auto f = decode(photo);
        loop.runUntilIdle();
        return f.get();
    }
    PhotoModel photoAt(const std::string& id, const std::string& url) {
        PhotoModel p;
        p.id = id;
        p.signedUrl = url;
        return p;
    }

    TestEventLoop loop;
    LoopbackServer api;
    LoopbackServer outside;
    std::shared_ptr<quorvane::testing::ScriptedPhotoGallery> gallery;
    std::unique_ptr<platform::ProviderContainer> container;
};

TEST_F(PhotoDecoderTest, SourcesAreTriedInOrder) {
    PhotoModel staged = photoAt("s1", api.url("/photos/s1"));
    staged.body = decoderBytesOf("own bytes");
    staged.bodyBase64 = decoderBase64Of("text bytes");
    EXPECT_EQ(decodeNow(staged), decoderBytesOf("own bytes"));

    PhotoModel inlined = photoAt("s2", api.url("/photos/s2"));
    inlined.bodyBase64 = decoderBase64Of("text bytes");
    EXPECT_EQ(decodeNow(inlined), decoderBytesOf("text bytes"));
    EXPECT_TRUE(api.requests().empty());

    EXPECT_EQ(decodeNow(photoAt("p3", api.url("/photos/p3"))), decoderBytesOf("api bytes of p3"));
    EXPECT_EQ(api.count("/photos/p3"), 1u);
}

TEST_F(PhotoDecoderTest, ASignedStorageUrlGivesNoneWithoutARequest) {
    PhotoModel p = photoAt("p1", outside.url("/photos/p1?X-Goog-Date=20260314T092653Z&X-Goog-Signature=ab"));
    p.parentId = "msg-1";
    PhotoModel cached;
    cached.id = "c1";
    cached.body = decoderBytesOf("prefetched");
    quorvane::addToPhotoPrefetchCache({{"msg-1", cached}});
    EXPECT_EQ(decodeNow(p), std::nullopt);
    EXPECT_TRUE(outside.requests().empty());
    EXPECT_EQ(gallery->byParentCalls, 0);
}

TEST_F(PhotoDecoderTest, A404FallsBackToThePrefetchCacheThenTheParent) {
    PhotoModel p = photoAt("missing", api.url("/photos/missing"));
    p.parentId = "msg-1";
    PhotoModel empty;
    empty.id = "e1";  // neither bytes nor text: a miss
    quorvane::addToPhotoPrefetchCache({{"msg-1", empty}});
    PhotoModel last;
    last.id = "l1";
    last.bodyBase64 = decoderBase64Of("parent bytes");
    gallery->lastByParent["msg-1"] = last;
    EXPECT_EQ(decodeNow(p), decoderBytesOf("parent bytes"));
    EXPECT_EQ(gallery->byParentCalls, 1);

    PhotoModel other = photoAt("missing", api.url("/photos/missing"));
    other.id = "missing2";
    other.parentId = "msg-2";
    PhotoModel hit;
    hit.id = "h1";
    hit.bodyBase64 = decoderBase64Of("prefetched");
    quorvane::addToPhotoPrefetchCache({{"msg-2", hit}});
    EXPECT_EQ(decodeNow(other), decoderBytesOf("prefetched"));
    EXPECT_EQ(gallery->byParentCalls, 1);
    EXPECT_EQ(quorvane::photoPrefetchCacheSize(), 2u);
}

TEST_F(PhotoDecoderTest, LogLinesNameThePhotoNeverItsUrl) {
    std::vector<std::string> lines;
    const bool wasEnabled = platform::DeveloperLines::enabled();
    platform::DeveloperLines::setEnabled(true);
    platform::DeveloperLines::setSink([&](const std::string& line) { lines.push_back(line); });
    PhotoModel p = photoAt("logged-1", api.url("/photos/missing?capability=read-token-123"));
    p.parentId = "msg-logged";
    EXPECT_FALSE(decodeNow(p));
    platform::DeveloperLines::setSink({});
    platform::DeveloperLines::setEnabled(wasEnabled);
    bool namesThePhoto = false;
    for (const auto& line : lines) {
        EXPECT_EQ(line.find("read-token-123"), std::string::npos) << line;
        EXPECT_EQ(line.find("/photos/missing"), std::string::npos) << line;
        EXPECT_EQ(line.find("127.0.0.1"), std::string::npos) << line;
        namesThePhoto = namesThePhoto || line.find("logged-1") != std::string::npos;
    }
    EXPECT_TRUE(namesThePhoto);
}

TEST_F(PhotoDecoderTest, BrokenInlineTextFailsTheProvider) {
    PhotoModel p = photoAt("b1", api.url("/photos/b1"));
    p.bodyBase64 = "not*base64!";
    auto f = decode(p);
    loop.runUntilIdle();
    EXPECT_TRUE(f.hasError());
    f.ignore();
}

TEST(PhotoBase64, DecodesWhatGlibEncodesWithOrWithoutWhiteSpace) {
    for (std::size_t length = 0; length < 40; ++length) {
        std::string raw;
        for (std::size_t i = 0; i < length; ++i) raw.push_back(static_cast<char>((i * 37 + length * 11) & 0xff));
        const std::string plain = decoderBase64Of(raw);
        EXPECT_EQ(quorvane::decodeBase64Strict(plain), decoderBytesOf(raw)) << length;
        // Wrapped as mail wraps it, and spaced out anywhere, padding included.
        std::string wrapped, spaced;
        for (std::size_t i = 0; i < plain.size(); ++i) {
            wrapped += plain[i];
            if (i % 8 == 7) wrapped += "\r\n";
            spaced += plain[i];
            if (i % 3 == 1) spaced += i % 2 ? " " : "\t";
        }
        EXPECT_EQ(quorvane::decodeBase64Strict(wrapped), decoderBytesOf(raw)) << length;
        EXPECT_EQ(quorvane::decodeBase64Strict(" \n" + spaced + "\n"), decoderBytesOf(raw)) << length;
    }
}

TEST(PhotoBase64, RefusesTextThatIsNotBase64) {
    for (const char* text : {"QQ=", "QQ===", "Q", "QUJ", "QQ==QUJD", "QQ=A", "Q!==", "QUJD-A==", "QUJD\x80QQ==",
                             "====", "QUJDRA=\n=="}) {
        EXPECT_THROW(quorvane::decodeBase64Strict(text), std::invalid_argument) << text;
    }
    EXPECT_EQ(quorvane::decodeBase64Strict("QUJDRA=\n="), decoderBytesOf("ABCD"));
    EXPECT_TRUE(quorvane::decodeBase64Strict(" \n").empty());
}

TEST_F(PhotoDecoderTest, RecordsOfOneIdShareAnEntryKeptTwentyFiveMinutes) {
    PhotoModel a = photoAt("p1", api.url("/photos/p1"));
    PhotoModel b = a;
    b.caption = "another caption";
    auto sub = platform::listen(*container, quorvane::photoDecoderProvider(a), [](const auto*, const auto&) {});
    EXPECT_EQ(decodeNow(b), decoderBytesOf("api bytes of p1"));
    EXPECT_EQ(api.count("/photos/p1"), 1u);
    // The last view leaves; within 25 minutes the bytes are still held.
    loop.advance(std::chrono::minutes(30));
    sub.close();
    loop.advance(std::chrono::seconds(1499));
    EXPECT_EQ(decodeNow(a), decoderBytesOf("api bytes of p1"));
    EXPECT_EQ(api.count("/photos/p1"), 1u);
    // That view left too: 25 minutes after it, the bytes are gone.
    loop.advance(std::chrono::seconds(1501));
    EXPECT_EQ(decodeNow(a), decoderBytesOf("api bytes of p1"));
    EXPECT_EQ(api.count("/photos/p1"), 2u);
}

TEST_F(PhotoDecoderTest, OutsideUrlsCarryNoCredentialsOrApplicationHeaders) {
    EXPECT_EQ(decodeNow(photoAt("o1", outside.url("/photos/o1"))), decoderBytesOf("api bytes of o1"));
    ASSERT_EQ(outside.count("/photos/o1"), 1u);
    const auto seen = outside.last();
    EXPECT_FALSE(seen.hasHeader("Authorization"));
    for (const auto& [name, value] : seen.headers)
        EXPECT_NE(std::string(name).rfind("X-Quorvane", 0), 0u) << name;
    // The API's own origin gets the member's bearer.
    EXPECT_EQ(decodeNow(photoAt("a1", api.url("/photos/a1"))), decoderBytesOf("api bytes of a1"));
    EXPECT_EQ(api.last().header("Authorization"), "Bearer member-bearer");
}

}  // namespace
