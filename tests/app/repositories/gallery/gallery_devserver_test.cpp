// The whole upload against the local backend program: all four steps, the
// tiers read back without metadata, storage that never sees a bearer, and
// another member refused the uploader's deletes, cover and order.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <regex>

#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/repositories/gallery/gallery_repository.h"
#include "platform/async/test_event_loop.h"
#include "tests/app/api/fake_session.h"
#include "tests/devserver/devserver_program.h"
#include "tests/platform/image/image_fixtures.h"

namespace {

using namespace quorvane;
using Json = nlohmann::ordered_json;
namespace fx = quorvane::testing;

std::string signIn(int port, const std::string& email) {
    httplib::Client client("127.0.0.1", port);
    auto r = client.Post("/sso/public/auth/v2", Json{{"email", email}, {"password", "quorvane-demo"}}.dump(),
                         "application/json");
    if (!r || r->status != 200) return "";
    return Json::parse(r->body).value("access_token", "");
}

// Path and query of a URL on 127.0.0.1.
std::string target(const std::string& url) { return url.substr(url.find('/', std::string("http://").size())); }

class GalleryDevserverTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(devserver_program::spawn(child, {"--port", "0", "--ephemeral", "--quiet"},
                                                         devserver_program::cleanEnvironment("/nonexistent")));
        std::smatch m;
        const std::string listening = child.readLine();
        ASSERT_TRUE(std::regex_search(listening, m, std::regex(R"(127\.0\.0\.1:(\d+))"))) << listening;
        apiPort = std::stoi(m[1]);
        child.readLine();
        const std::string storage = child.readLine();
        ASSERT_TRUE(std::regex_search(storage, m, std::regex(R"(storage listener on http://127\.0\.0\.1:(\d+))")))
            << storage;
        storagePort = std::stoi(m[1]);

        ApiConfig config;
        config.apiBaseUrl = "http://127.0.0.1:" + std::to_string(apiPort);
        config.oauthClientId = "11111111-2222-3333-4444-555555555555";
        session.bearer = signIn(apiPort, "demo@quorvane.test");
        ASSERT_FALSE(session.bearer->empty());
        PollEtagInterceptor::instance()->clear();
        api = VexoInstance::create(session.hooks(), std::nullopt, config);
        GalleryOptions options;
        options.imaging = ImagingConfig{"127.0.0.1", true};
        photos = std::make_shared<GalleryRepositoryImpl>(api, defaultGcsUploadVexo(options.imaging), options);
    }

    template <class T>
    T settle(platform::Future<T> f) {
        loop.runUntilIdle();
        EXPECT_TRUE(f.isReady());
        return f.get();
    }

    PhotoModel stored(const std::string& parent) {
        PhotoModel p;
        p.id = "client-" + parent;
        p.createdAt = platform::DateTime::utc(2026, 2, 1);
        p.parentId = parent;
        p.body = fx::withPhoneMetadata(fx::splitJpeg(1600, 800), 6);
        p.localOriginalName = "IMG_7.JPG";
        auto out = settle(photos->uploadPhotoWithOutcome(p, {}, {}));
        EXPECT_TRUE(out.stored()) << out.rejectionReason.value_or("failed");
        return out.photo.value_or(PhotoModel{});
    }

    fx::Bytes fetch(const std::string& url) {
        httplib::Client client("127.0.0.1", storagePort);
        auto r = client.Get(target(url));
        EXPECT_TRUE(r && r->status == 200) << url;
        return r ? fx::Bytes(r->body.begin(), r->body.end()) : fx::Bytes{};
    }

    devserver_program::Child child;
    platform::TestEventLoop loop;
    testing_api::FakeSession session;
    std::shared_ptr<VexoInstance> api;
    std::shared_ptr<GalleryRepositoryImpl> photos;
    int apiPort = 0;
    int storagePort = 0;
};

TEST_F(GalleryDevserverTest, UploadReadsBackWithTiersAndNoMetadata) {
    PhotoModel photo = stored("case-e2e");
    auto listed = settle(photos->getPhotosByParent("case-e2e"));
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].id, photo.id);
    struct Tier {
        ImageTier tier;
        int maxWidth;
    };
    for (Tier t : {Tier{ImageTier::thumb, 400}, Tier{ImageTier::medium, 1080}, Tier{ImageTier::original, 800}}) {
        fx::Bytes bytes = fetch(listed[0].tieredUrl(t.tier));
        auto header = platform::image::readHeader(bytes);
        ASSERT_TRUE(header) << imageTierName(t.tier);
        EXPECT_LE(header->width, t.maxWidth);
        EXPECT_GT(header->height, header->width);  // upright: the portrait the phone saw
        auto exif = fx::readExif(bytes);
        EXPECT_FALSE(exif.any || exif.gps) << imageTierName(t.tier);
        EXPECT_FALSE(fx::contains(bytes, "Photoshop 3.0"));
    }
    auto batch = settle(photos->getPhotosByParentBatch({"case-e2e", "nobody"}, std::vector{ImageTier::thumb}));
    EXPECT_EQ(batch.size(), 1u);
}

TEST_F(GalleryDevserverTest, StorageRefusesAnyRequestCarryingCredentials) {
    httplib::Client client("127.0.0.1", apiPort);
    auto request = client.Post("/photos/upload/request",
                               httplib::Headers{{"Authorization", "Bearer " + *session.bearer}},
                               Json{{"id", "c"}, {"contentType", "image/jpeg"}}.dump(), "application/json");
    ASSERT_TRUE(request && request->status == 200);
    const std::string url = Json::parse(request->body)["signedUrl"];
    httplib::Client storage("127.0.0.1", storagePort);
    for (const auto& [name, value] : {std::pair<std::string, std::string>{"Authorization", "Bearer x"},
                                      {"X-Quorvane-Client", "1"}}) {
        auto put = storage.Put(target(url), httplib::Headers{{name, value}}, std::string("jpeg"), "image/jpeg");
        ASSERT_TRUE(put);
        EXPECT_EQ(put->status, 400) << name;
    }
    auto unsigned_ = storage.Put("/storage/" + std::string(Json::parse(request->body)["photoId"]), "jpeg",
                                 "image/jpeg");
    EXPECT_EQ(unsigned_->status, 403);
}

TEST_F(GalleryDevserverTest, AnotherMemberMayNotDeleteReorderOrPickTheCover) {
    PhotoModel photo = stored("case-owned");
    const std::string other = signIn(apiPort, "grace.liu@quorvane.test");
    ASSERT_FALSE(other.empty());
    httplib::Client client("127.0.0.1", apiPort);
    httplib::Headers bearer{{"Authorization", "Bearer " + other}};
    EXPECT_EQ(client.Delete("/photos/" + photo.id, bearer)->status, 403);
    EXPECT_EQ(client.Delete("/photos/parent/case-owned", bearer)->status, 403);
    EXPECT_EQ(client.Patch("/photos/actions/primary/" + photo.id, bearer, R"({"isPrimary":true})", "application/json")
                  ->status,
              403);
    Json order{{"parentId", "case-owned"}, {"photoOrders", Json::array({Json{{"photoId", photo.id}, {"displayOrder", 3}}})}};
    EXPECT_EQ(client.Patch("/photos/actions/reorder", bearer, order.dump(), "application/json")->status, 403);

    // The uploader may.
    EXPECT_TRUE(settle(photos->markPhotoAsPrimary(photo.id)).isPrimary);
    auto reordered = settle(photos->reorderPhotos("case-owned", {{photo.id, 3}}));
    ASSERT_EQ(reordered.size(), 1u);
    EXPECT_EQ(reordered[0].displayOrder, 3);
    auto removed = photos->deletePhoto(photo.id, true);
    loop.runUntilIdle();
    EXPECT_FALSE(removed.hasError());
    EXPECT_TRUE(settle(photos->getPhotosByParent("case-owned")).empty());
}

}  // namespace
