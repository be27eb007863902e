#include <gtest/gtest.h>
#include <glib.h>

#include "devserver/server/dev_settings.h"
#include "devserver/areas/enhance_preview/enhance_api.h"
#include "devserver/areas/photo/photos_api.h"
#include "devserver/server/router.h"
#include "devserver/server/store.h"
#include "devserver/server/token_service.h"
#include "tests/devserver/dev_server_fixture.h"
#include "platform/image/rgb_raster.h"

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;

std::string enhanceGreyJpeg(int w, int h, std::uint8_t grey) {
    auto bytes = platform::image::encodeRgbJpeg({w, h, platform::image::PixelBuffer(std::size_t(w) * h * 3, grey)}, 90);
    return std::string(bytes.begin(), bytes.end());
}

int enhanceMeanGrey(const std::string& jpeg) {
    auto rgb = platform::image::decodeUprightRgb(platform::image::Bytes(jpeg.begin(), jpeg.end()));
    if (!rgb) return -1;
    long sum = 0;
    for (auto b : rgb->pixels) sum += b;
    return static_cast<int>(sum / static_cast<long>(rgb->pixels.size()));
}

std::string enhanceFromBase64(const std::string& text) {
    gsize length = 0;
    guchar* raw = g_base64_decode(text.c_str(), &length);
    std::string out(reinterpret_cast<const char*>(raw), length);
    g_free(raw);
    return out;
}

// The photos and enhance areas on routers of their own, on a clock the test moves.
class DevserverEnhanceTest : public ::testing::Test {
protected:
    void build(EnhanceSettings settings) {
        context.settings = AreaSettings(enhanceSettingValues(settings));
        context.clock = [this] { return now; };
        photos = std::make_unique<PhotosApi>(context);
        enhance = std::make_unique<EnhanceApi>(context);
        store.part<MemberStore>().add(Member{"uploader", "", {{"email", "u@quorvane.test"}}});
        gate.setAuthenticator([](std::string_view token) -> std::optional<std::string> {
            if (token == "good") return std::string("uploader");
            return std::nullopt;
        });
        photos->addRoleResolvers(gate);
        photos->addRoutes(router);
        enhance->addRoutes(router);
        photos->addStorageRoutes(storage);
    }
    ApiReply send(std::string method, std::string path, std::string body = "",
                  std::string contentType = "application/octet-stream", bool signedIn = true) {
        ApiRequest r;
        r.method = std::move(method);
        r.path = std::move(path);
        r.body = std::move(body);
        r.headers["content-type"] = std::move(contentType);
        if (signedIn) r.authorization = "Bearer good";
        return router.dispatch(r);
    }
    // A signed storage URL read on the storage router.
    ApiReply fetchStored(const std::string& url) {
        ApiRequest r;
        r.method = "GET";
        const auto pathAt = url.find("/storage/");
        const auto queryAt = url.find('?');
        r.path = url.substr(pathAt, queryAt - pathAt);
        std::string query = url.substr(queryAt + 1);
        for (std::size_t start = 0; start < query.size();) {
            std::size_t end = query.find('&', start);
            if (end == std::string::npos) end = query.size();
            const std::string pair = query.substr(start, end - start);
            const auto eq = pair.find('=');
            gchar* value = g_uri_unescape_string(pair.substr(eq + 1).c_str(), nullptr);
            r.query.emplace(pair.substr(0, eq), value);
            g_free(value);
            start = end + 1;
        }
        return storage.dispatch(r);
    }
    void stagePhoto(const std::string& id, const std::string& bytes) {
        StoredPhoto p;
        p.id = id;
        p.ownerId = "uploader";
        p.parentId = "case-1";
        p.createdAt = now;
        p.contentType = "image/jpeg";
        p.objects["original"] = std::make_shared<const std::string>(bytes);
        store.part<PhotoStore>().photos.set(id, p);
    }

    std::int64_t now = 1'700'000'000;
    Store store;
    TokenService tokens{TokenServiceOptions{std::string(32, 'k')}};
    AreaContext context{store, tokens, {}, 1000, [] { return std::string("http://127.0.0.1:9"); }};
    AccessGate gate;
    Router router{gate};
    Router storage{gate};
    std::unique_ptr<PhotosApi> photos;
    std::unique_ptr<EnhanceApi> enhance;
};

TEST_F(DevserverEnhanceTest, TheProbeAnswersAsSet) {
    struct Case {
        const char* probe;
        int status;
        Json body;
    };
    for (const Case& c : {Case{"on", 200, Json{{"enabled", true}}}, Case{"off", 200, Json{{"enabled", false}}},
                          Case{"404", 404, Json()}, Case{"503", 503, Json()}}) {
        EnhanceSettings settings;
        settings.probe = c.probe;
        context.settings = AreaSettings(enhanceSettingValues(settings));
        EnhanceApi area(context);
        AccessGate probeGate;
        probeGate.setAuthenticator([](std::string_view token) -> std::optional<std::string> {
            if (token == "good") return std::string("uploader");
            return std::nullopt;
        });
        Router own(probeGate);
        area.addRoutes(own);
        ApiRequest r;
        r.method = "GET";
        r.path = "/photos/enhance_preview";
        r.authorization = "Bearer good";
        ApiReply reply = own.dispatch(r);
        EXPECT_EQ(reply.status, c.status) << c.probe;
        if (!c.body.is_null()) {
            EXPECT_EQ(reply.body, c.body) << c.probe;
        }
        if (c.status == 503) {
            EXPECT_EQ(reply.body["error"], "pipeline_unavailable");
        }
        r.authorization.reset();
        EXPECT_EQ(own.dispatch(r).status, 401) << c.probe;
    }
}

TEST_F(DevserverEnhanceTest, APreviewIsTheImageBrightenedWithFixedStatistics) {
    build({});
    const std::string photo = enhanceGreyJpeg(64, 48, 100);
    ApiReply reply = send("POST", "/photos/enhance_preview", photo);
    ASSERT_EQ(reply.status, 200) << reply.body.dump();
    EXPECT_EQ(reply.body["improved"], true);
    EXPECT_EQ(reply.body["phi_redactions"], 1);
    EXPECT_EQ(reply.body["outcome"], "enhanced");
    const std::string enhanced = enhanceFromBase64(reply.body["image_b64"].get<std::string>());
    auto header = platform::image::readHeader(platform::image::Bytes(enhanced.begin(), enhanced.end()));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->format, platform::image::ImageFormat::jpeg);
    EXPECT_EQ(header->width, 64);
    EXPECT_GT(enhanceMeanGrey(enhanced), enhanceMeanGrey(photo) + 8);

    EXPECT_EQ(send("POST", "/photos/enhance_preview", photo, "application/json").status, 415);
    EXPECT_EQ(send("POST", "/photos/enhance_preview", "not an image").status, 422);
    EXPECT_EQ(send("POST", "/photos/enhance_preview", "").status, 400);
    EXPECT_EQ(send("POST", "/photos/enhance_preview", photo, "application/octet-stream", false).status, 401);
}

TEST_F(DevserverEnhanceTest, PreviewsAnswer503WhenThePipelineIsOffOrSaidUnavailable) {
    EnhanceSettings unavailable;
    unavailable.previewUnavailable = true;
    build(unavailable);
    ApiReply reply = send("POST", "/photos/enhance_preview", enhanceGreyJpeg(16, 16, 80));
    EXPECT_EQ(reply.status, 503);
    EXPECT_EQ(reply.body["error"], "pipeline_unavailable");
}

TEST_F(DevserverEnhanceTest, AFinalizedPhotoIsPendingUntilItsEnhancedVersionIsDue) {
    EnhanceSettings settings;
    settings.readyAfterSeconds = 5;
    build(settings);
    stagePhoto("ph-1", enhanceGreyJpeg(80, 60, 90));
    ASSERT_EQ(send("POST", "/photos/upload/ph-1/finalize").status, 200);

    ApiReply pending = send("GET", "/photos/ph-1");
    ASSERT_EQ(pending.status, 200);
    EXPECT_EQ(pending.body["enhanceStatus"], "pending");
    EXPECT_FALSE(pending.body.contains("enhancedUrl"));
    EXPECT_FALSE(pending.body.contains("enhance"));
    now += 4;
    EXPECT_EQ(send("GET", "/photos/ph-1").body["enhanceStatus"], "pending");

    now += 1;
    ApiReply done = send("GET", "/photos/ph-1");
    EXPECT_FALSE(done.body.contains("enhanceStatus"));
    EXPECT_EQ(done.body["enhance"], (Json{{"phi_redactions", 1}, {"phi_redaction_reasons", {"name_tag"}}}));
    const std::string url = done.body.value("enhancedUrl", "");
    ASSERT_NE(url.find("x-goog-signature="), std::string::npos) << url;
    // The same in the parent's list.
    ApiReply list = send("GET", "/photos/parent/case-1");
    ASSERT_EQ(list.body.size(), 1u);
    EXPECT_TRUE(list.body[0].contains("enhancedUrl"));

    ApiReply object = fetchStored(url);
    ASSERT_EQ(object.status, 200) << object.body.dump();
    ASSERT_TRUE(object.body.is_string());
    EXPECT_GT(enhanceMeanGrey(object.body.get<std::string>()), 90 + 8);
}

TEST_F(DevserverEnhanceTest, SettingsComeFromFlagsWithTheirBounds) {
    auto parsed = parseDevSettings({"--enhance-probe", "503", "--enhance-preview", "503", "--enhance-delay", "12"}, {});
    ASSERT_TRUE(parsed.settings) << parsed.error;
    const EnhanceSettings s = enhanceSettingsFrom(AreaSettings(parsed.settings->areaSettings));
    EXPECT_EQ(s.probe, "503");
    EXPECT_TRUE(s.previewUnavailable);
    EXPECT_EQ(s.readyAfterSeconds, 12);
    for (auto [name, value] : {std::pair{"enhance-probe", "maybe"}, std::pair{"enhance-preview", "off"},
                               std::pair{"enhance-delay", "601"}, std::pair{"enhance-delay", "-1"},
                               std::pair{"enhance-delay", "3s"}}) {
        auto refused = parseDevSettings({std::string("--") + name, value}, {});
        ASSERT_FALSE(refused.settings) << name;
        EXPECT_NE(refused.error.find(std::string("--") + name), std::string::npos) << refused.error;
    }
    auto latency = parseDevSettings({"--latency", "5"}, {});
    ASSERT_TRUE(latency.settings) << latency.error;
    EXPECT_EQ(latency.settings->areaSettings.count("latency"), 0u) << "not an area's setting";
}

// Over HTTP: the content type reaches the area.
class DevserverEnhanceHttpTest : public testing::DevServerTest {};

TEST_F(DevserverEnhanceHttpTest, TheApiListenerPassesTheContentTypeOn) {
    const auto tokens = api().signIn();
    httplib::Client client("127.0.0.1", server_->port());
    httplib::Headers headers{{"Authorization", "Bearer " + tokens.access}};
    const std::string photo = enhanceGreyJpeg(32, 32, 120);
    auto octets = client.Post("/photos/enhance_preview", headers, photo, "application/octet-stream");
    ASSERT_TRUE(octets);
    EXPECT_EQ(octets->status, 200);
    auto json = client.Post("/photos/enhance_preview", headers, photo, "application/json");
    ASSERT_TRUE(json);
    EXPECT_EQ(json->status, 415);
    auto probe = client.Get("/photos/enhance_preview", headers);
    ASSERT_TRUE(probe);
    EXPECT_EQ(Json::parse(probe->body), (Json{{"enabled", true}}));
}

}  // namespace
}  // namespace quorvane::devserver
