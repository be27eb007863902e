// The export photo loader against loopback servers: which addresses carry
// the member's token, the bare client's scheme rule and byte cap, renewal
// of a lapsed signed address before the first fetch, and the one retry on a
// renewed address after a failed fetch.
#include <gtest/gtest.h>

#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/services/export/export_photo_loader.h"
#include "platform/async/test_event_loop.h"
#include "tests/platform/http/loopback_server.h"

namespace export_loader_test {
namespace {

using namespace quorvane;
using testing_http::LoopbackServer;

TEST(ExportUrlCarriesToken, OnlyTheApisOwnOriginAndPath) {
    struct Case {
        const char* url;
        const char* base;
        bool carries;
    };
    for (const Case& c : std::vector<Case>{
             {"https://api.host.example/photos/p1", "https://api.host.example", true},
             {"https://API.host.example:443/photos/p1", "https://api.host.example", true},
             {"https://api.host.example.evil.net/photos/p1", "https://api.host.example", false},
             {"https://api.host.example:8443/photos/p1", "https://api.host.example", false},
             {"http://api.host.example/photos/p1", "https://api.host.example", false},
             {"https://member@api.host.example/photos/p1", "https://api.host.example", false},
             {"https://api.host.example/v1/photos/p1", "https://api.host.example/v1", true},
             {"https://api.host.example/v1", "https://api.host.example/v1/", true},
             {"https://api.host.example/v1evil/photos/p1", "https://api.host.example/v1", false},
             {"https://api.host.example/photos/p1", "https://api.host.example/v1", false},
             {"/photos/p1", "https://api.host.example", false},
             {"", "https://api.host.example", false},
         }) {
        EXPECT_EQ(exportUrlCarriesToken(c.url, c.base), c.carries) << c.url << " on " << c.base;
    }
}

class ExportPhotoLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (LoopbackServer* s : {&api, &outside}) {
            s->server().Get(R"(/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
                const std::string path = req.matches[1];
                if (path.find("broken") != std::string::npos) {
                    res.status = 500;
                    return;
                }
                if (path.find("empty") != std::string::npos) {
                    res.status = 200;
                    return;
                }
                if (path.find("big") != std::string::npos) {
                    res.set_content(std::string(bigBytes, 'x'), "image/png");
                    return;
                }
                res.set_content("bytes of " + path, "image/png");
            });
            s->start();
        }
        PollEtagInterceptor::instance()->clear();
        ApiConfig config;
        config.apiBaseUrl = api.url("/v1");
        config.oauthClientId = "11111111-2222-3333-4444-555555555555";
        auto hooks = std::make_shared<RestSessionHooks>();
        hooks->currentBearer = [] { return std::optional<std::string>("member-bearer"); };
        hooks->appVersion = [] { return std::optional<std::string>("9.9.9"); };
        rest = VexoInstance::create(hooks, std::nullopt, config);
        imaging.storageHost = "127.0.0.1";
        imaging.loopbackHttp = true;
    }
    ExportPhotoLoader loader() {
        ExportPhotoLoader::Parts parts;
        parts.api = rest;
        parts.apiBaseUrl = api.url("/v1");
        parts.imaging = imaging;
        parts.freshPhoto = [this](std::string id) {
            freshAsked.push_back(id);
            return platform::makeReadyFuture(fresh);
        };
        return ExportPhotoLoader(std::move(parts));
    }
    std::optional<std::string> load(ExportPhotoLoader& l, const std::string& id, const std::string& url,
                                    bool enhanced = false) {
        auto f = l.load(enhanced, id, url);
        EXPECT_TRUE(loop.runUntil([&] { return f.isReady(); }, std::chrono::seconds(20)));
        if (!f.isReady() || !f.get()) return std::nullopt;
        return std::string(f.get()->begin(), f.get()->end());
    }
    static std::string signedPath(const std::string& name, const char* date) {
        return "/store/" + name + "?X-Goog-Signature=ab12&X-Goog-Date=" + date + "&X-Goog-Expires=3600";
    }
    PhotoModel photoWith(const std::string& url) {
        PhotoModel p;
        p.id = "p1";
        p.signedUrl = url;
        return p;
    }

    platform::TestEventLoop loop;
    LoopbackServer api;
    LoopbackServer outside;
    std::shared_ptr<VexoInstance> rest;
    ImagingConfig imaging;
    std::optional<PhotoModel> fresh;
    std::vector<std::string> freshAsked;
    std::size_t bigBytes = 0;
};

TEST_F(ExportPhotoLoaderTest, AnApiPhotoCarriesTheTokenAndAnythingElseNoAppHeader) {
    auto l = loader();
    EXPECT_EQ(load(l, "p1", api.url("/v1/photos/p1")), "bytes of v1/photos/p1");
    ASSERT_EQ(api.requests().size(), 1u);
    EXPECT_EQ(api.requests()[0].header("Authorization"), "Bearer member-bearer");

    // The same host and port, but not on the API's path: the bare client.
    EXPECT_EQ(load(l, "p1", api.url("/v1evil/photos/p1")), "bytes of v1evil/photos/p1");
    ASSERT_EQ(api.requests().size(), 2u);
    EXPECT_FALSE(api.requests()[1].hasHeader("Authorization"));

    // A signed storage address and an outside host carry none of the app's headers.
    for (const std::string& url : {outside.url(signedPath("p1.jpg", "20990101T000000Z")), outside.url("/cdn/p1.jpg")}) {
        const std::size_t before = outside.requests().size();
        EXPECT_TRUE(load(l, "p1", url)) << url;
        ASSERT_EQ(outside.requests().size(), before + 1);
        const auto seen = outside.requests().back();
        for (const char* h : {"Authorization", "X-App-Version", "X-Client-Id"}) EXPECT_FALSE(seen.hasHeader(h)) << h;
    }
    EXPECT_TRUE(freshAsked.empty());
}

TEST_F(ExportPhotoLoaderTest, AnExpiredOrMissingAddressIsRenewedBeforeTheFirstFetch) {
    fresh = photoWith(outside.url(signedPath("p1-fresh.jpg", "20990101T000000Z")));
    auto l = loader();
    EXPECT_EQ(load(l, "p1", outside.url(signedPath("p1-old.jpg", "20200101T000000Z"))), "bytes of store/p1-fresh.jpg");
    ASSERT_EQ(outside.requests().size(), 1u) << "the lapsed address is never fetched";
    EXPECT_EQ(outside.requests()[0].path, "/store/p1-fresh.jpg");
    EXPECT_EQ(freshAsked, std::vector<std::string>{"p1"});

    // No address at all: a fresh one straight away.
    EXPECT_EQ(load(l, "p1", ""), "bytes of store/p1-fresh.jpg");
    EXPECT_EQ(freshAsked.size(), 2u);
}

TEST_F(ExportPhotoLoaderTest, AFailedFetchIsTriedOnceMoreOnlyOnANewAddress) {
    fresh = photoWith(outside.url("/cdn/p1-renewed.jpg"));
    auto l = loader();
    EXPECT_EQ(load(l, "p1", outside.url("/cdn/broken.jpg")), "bytes of cdn/p1-renewed.jpg");
    EXPECT_EQ(freshAsked.size(), 1u);
    EXPECT_EQ(outside.requests().size(), 2u);

    // The renewal gives the address that failed: no second fetch.
    fresh = photoWith(outside.url("/cdn/broken.jpg"));
    EXPECT_EQ(load(l, "p1", outside.url("/cdn/broken.jpg")), std::nullopt);
    EXPECT_EQ(freshAsked.size(), 2u);
    EXPECT_EQ(outside.requests().size(), 3u);

    // An empty answer counts as a failure.
    fresh.reset();
    EXPECT_EQ(load(l, "p1", outside.url("/cdn/empty.jpg")), std::nullopt);
}

TEST_F(ExportPhotoLoaderTest, TheBareClientStopsAtItsByteCapAndRefusesPlainHttpFromOutside) {
    auto bare = buildExportBareVexo(imaging, kExportPhotoMaxBytes);
    auto fetch = [&](std::shared_ptr<platform::Vexo> client, std::int64_t cap) {
        auto f = fetchExportBytes(client, outside.url("/marks/big.png"), cap);
        EXPECT_TRUE(loop.runUntil([&] { return f.isReady(); }, std::chrono::seconds(20)));
        return f.isReady() && f.get() ? f.get()->size() : std::size_t(0);
    };
    bigBytes = std::size_t(kExportMarkMaxBytes);
    EXPECT_EQ(fetch(bare, kExportMarkMaxBytes), bigBytes);
    bigBytes = std::size_t(kExportMarkMaxBytes) + 1;
    EXPECT_EQ(fetch(bare, kExportMarkMaxBytes), 0u);

    // Where loopback http is not allowed, nothing goes out at all.
    ImagingConfig strict = imaging;
    strict.loopbackHttp = false;
    const std::size_t before = outside.requests().size();
    bigBytes = 10;
    EXPECT_EQ(fetch(buildExportBareVexo(strict), kExportPhotoMaxBytes), 0u);
    EXPECT_EQ(outside.requests().size(), before);
}

}  // namespace
}  // namespace export_loader_test
