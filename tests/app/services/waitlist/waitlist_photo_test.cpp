// The applicant's photo: re-encoded without its metadata before it leaves,
// its answers, and the id the local backend gives it.
#include <gtest/gtest.h>

#include <glib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <thread>

#include "app/services/waitlist/waitlist_photo_service.h"
#include "devserver/server/dev_server.h"
#include "platform/async/test_event_loop.h"
#include "platform/image/image_codec.h"
#include "tests/app/repositories/signed_in_devserver.h"
#include "tests/platform/http/loopback_server.h"
#include "tests/platform/image/image_fixtures.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;
using platform::image::Bytes;

template <class T>
T settleWaitlistPhoto(platform::TestEventLoop& loop, platform::Future<T> f) {
    for (int i = 0; i < 3000 && !f.isReady(); ++i) {
        loop.runUntilIdle();
        if (!f.isReady()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(f.isReady());
    return f.get();
}

Bytes decodedBase64(const std::string& text) {
    gsize size = 0;
    guchar* raw = g_base64_decode(text.c_str(), &size);
    Bytes out(raw, raw + size);
    g_free(raw);
    return out;
}

class WaitlistPhotoLoopbackTest : public ::testing::Test {
protected:
    void answer(int status, std::string body) {
        server.server().Post("/public/waitlist-photo", [status, body](const httplib::Request&, httplib::Response& res) {
            res.status = status;
            res.set_content(body, "application/json");
        });
        server.start();
    }
    std::optional<std::string> upload(Bytes bytes) {
        WaitlistPhotoService service(server.url());
        return settleWaitlistPhoto(loop, service.uploadWaitlistPhoto({std::move(bytes), "IMG_0042.HEIC", std::nullopt}, "app-1"));
    }

    platform::TestEventLoop loop;
    testing_http::LoopbackServer server;
};

TEST_F(WaitlistPhotoLoopbackTest, ThePhotoLeavesAsAJpegWithoutItsLocationAndAtMost2400Wide) {
    answer(201, R"({"success": true, "id": "server-id"})");
    const Bytes picked = testing::withPhoneMetadata(testing::splitJpeg(3000, 200), 1);
    ASSERT_TRUE(testing::readExif(picked).gps);
    EXPECT_EQ(upload(picked), "server-id");
    EXPECT_EQ(server.last().header("Content-Type"), "application/json");
    const Json body = Json::parse(server.last().body);
    EXPECT_EQ(body["contentType"], "image/jpeg");
    EXPECT_EQ(body["name"], "photo_1.jpg");
    EXPECT_EQ(body["parentId"], "app-1");
    const Bytes sent = decodedBase64(body["body"].get<std::string>());
    EXPECT_FALSE(testing::readExif(sent).gps);
    EXPECT_FALSE(testing::contains(sent, "IMG_0042"));
    auto header = platform::image::readHeader(sent);
    ASSERT_TRUE(header);
    EXPECT_LE(header->width, 2400);
}

TEST_F(WaitlistPhotoLoopbackTest, AnAnswerOtherThanASuccessIsNoPhoto) {
    answer(202, R"({"success": true, "id": "server-id"})");
    EXPECT_FALSE(upload(testing::splitJpeg(40, 40)));
}

TEST_F(WaitlistPhotoLoopbackTest, NotAPictureIsNoPhotoAndNothingIsSent) {
    answer(201, R"({"success": true, "id": "server-id"})");
    const std::string text = "not a picture at all";
    EXPECT_FALSE(upload(Bytes(text.begin(), text.end())));
    EXPECT_TRUE(server.requests().empty());
}

TEST(WaitlistPhotoDevserverTest, TheBackendKeepsThePhotoUnderItsOwnId) {
    platform::TestEventLoop loop;
    devserver::DevServerOptions options = testing_repositories::devserverOptions();
    devserver::DevServer server(std::move(options));
    server.start();
    WaitlistPhotoService service("http://127.0.0.1:" + std::to_string(server.port()));
    auto id = settleWaitlistPhoto(
        loop, service.uploadWaitlistPhoto({testing::splitPng(64, 48), "me.png", "image/png"}, "app-1"));
    ASSERT_TRUE(id);
    EXPECT_EQ(id->size(), 36u);
}

TEST(WaitlistPhotoBodyTest, TheBodyIsOneJsonObjectWithThePhotoInBase64Last) {
    const Bytes jpeg = quorvane::testing::splitJpeg(64, 48, 90);
    gchar* expected = g_base64_encode(jpeg.data(), jpeg.size());
    const std::string parent = "app \"1\" \\ next";
    auto body = WaitlistPhotoService::encodePhotoRequestBody(jpeg, parent);
    const Json parsed = Json::parse(body->begin(), body->end());
    std::vector<std::string> keys;
    for (const auto& [key, value] : parsed.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "contentType", "parentId", "body"}));
    EXPECT_EQ(parsed["contentType"], "image/jpeg");
    EXPECT_EQ(parsed["parentId"], parent);
    EXPECT_EQ(parsed["body"], std::string(expected));
    EXPECT_EQ(parsed["id"].get<std::string>().size(), 36u);
    EXPECT_EQ(parsed["name"].get<std::string>().find("IMG"), std::string::npos);
    g_free(expected);
    // Nothing to encode still gives a readable body.
    auto nothing = WaitlistPhotoService::encodePhotoRequestBody({}, "app-1");
    const Json empty = Json::parse(nothing->begin(), nothing->end());
    EXPECT_EQ(empty["body"], "");
}

}  // namespace
}  // namespace quorvane
