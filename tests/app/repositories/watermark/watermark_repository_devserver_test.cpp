// The marks repository against the local backend: the catalogue as each
// member reads it, every write with the status it gets and the text a
// refusal gives, and a lost connection; a loopback server gives the answers
// the backend never sends (204, a bare 503, a bare 500).
#include <gtest/gtest.h>
#include <httplib.h>

#include <glib.h>

#include <nlohmann/json.hpp>

#include <mutex>
#include <thread>

#include "app/api/vexo_instance.h"
#include "app/repositories/watermark/watermark_repository.h"
#include "devserver/areas/watermarks/watermarks_api.h"
#include "devserver/server/demo_seed.h"
#include "platform/async/test_event_loop.h"
#include "tests/app/repositories/signed_in_devserver.h"
#include "tests/platform/image/image_fixtures.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

class WatermarkRepositoryDevserverTest : public ::testing::Test {
protected:
    void SetUp() override { start(testing_repositories::devserverOptions()); }
    void start(devserver::DevServerOptions options) {
        options.requestLog = [this](const std::string& line) {
            std::lock_guard lock(logMutex);
            log.push_back(line);
        };
        backend = {};
        backend.start(loop, std::move(options));
        repository = std::make_shared<WatermarkRepositoryImpl>(backend.api);
    }
    // The client's retries of a lost connection wait on the loop's clock.
    template <class T>
    T value(platform::Future<T> f) {
        for (int i = 0; i < 200 && !f.isReady(); ++i) {
            if (testing_repositories::settleOn(loop, f)) break;
            loop.advance(std::chrono::seconds(1));
        }
        EXPECT_TRUE(f.isReady());
        return f.get();
    }
    std::optional<WatermarkAsset> find(const WatermarkCatalog& c, const std::string& id) {
        for (const auto& m : c.marks)
            if (m.id == id) return m;
        return std::nullopt;
    }
    std::vector<std::string> requests(const std::string& contains) {
        std::lock_guard lock(logMutex);
        std::vector<std::string> out;
        for (const auto& line : log)
            if (line.find(contains) != std::string::npos) out.push_back(line);
        return out;
    }

    platform::TestEventLoop loop;
    testing_repositories::SignedInDevserver backend;
    std::shared_ptr<WatermarkRepositoryImpl> repository;
    std::mutex logMutex;
    std::vector<std::string> log;
};

TEST_F(WatermarkRepositoryDevserverTest, TheDemoMembersCatalogueReadsEveryField) {
    const WatermarkCatalog catalog = value(repository->fetchCatalog());
    EXPECT_TRUE(catalog.available);
    EXPECT_FALSE(catalog.defaultWatermarkId.has_value());
    ASSERT_FALSE(catalog.marks.empty());
    EXPECT_TRUE(catalog.marks.front().isBuiltIn());
    EXPECT_TRUE(catalog.marks.front().isSystem);
    const auto logo = find(catalog, devserver::demoWatermarkId("reyes-dental-logo"));
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->source, WatermarkSource::own);
    EXPECT_EQ(logo->ownerType, WatermarkOwnerType::user);
    EXPECT_FALSE(logo->isSystem);
    EXPECT_TRUE(logo->isComposable());
    EXPECT_DOUBLE_EQ(logo->scale, 0.22);
    const auto handle = find(catalog, devserver::demoWatermarkId("dana-handle"));
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->kind, WatermarkKind::text);
    EXPECT_EQ(handle->text, "@drreyes");
    const auto seal = find(catalog, devserver::demoWatermarkId("endo-forum-seal"));
    ASSERT_TRUE(seal);
    EXPECT_FALSE(seal->usable);
    EXPECT_EQ(seal->displayReason(), "Not yet approved for members of this space.");
    EXPECT_EQ(seal->spaceName, "Endodontics Forum");
    std::vector<std::string> own, team, approvable;
    for (const auto& m : catalog.ownMarks()) own.push_back(m.id);
    for (const auto& m : catalog.teamMarks()) team.push_back(m.id);
    for (const auto& m : catalog.approvableSpaceMarks()) approvable.push_back(m.id);
    EXPECT_EQ(own, (std::vector<std::string>{logo->id, handle->id}));
    EXPECT_EQ(team.size(), 3u);
    EXPECT_EQ(approvable, (std::vector<std::string>{devserver::demoWatermarkId("implant-study-club")}));
    // The export sheet is offered the member's marks without the built-in one.
    const auto marks = value(repository->listWatermarks());
    EXPECT_EQ(marks.size(), catalog.marks.size());
}

TEST_F(WatermarkRepositoryDevserverTest, WritesAndTheirAnswers) {
    std::vector<std::uint8_t> png = quorvane::testing::splitPng(60, 20);
    struct Case {
        const char* what;
        std::function<platform::Future<WatermarkWriteResult>()> write;
        bool ok;
        std::optional<std::string> message;
    };
    const std::string seal = devserver::demoWatermarkId("endo-forum-seal");
    const std::string club = devserver::demoWatermarkId("implant-study-club");
    const Case cases[] = {
        {"a text mark (201)", [&] { return repository->createTextMark("@dana"); }, true, std::nullopt},
        {"a text mark too long", [&] { return repository->createTextMark("@abcdefghijklmnopqrst"); }, false,
         "A text mark holds at most 20 characters."},
        {"an image mark", [&] { return repository->createImageMark("Logo", png); }, true, std::nullopt},
        {"bytes that are not PNG, sent as they are", [&] { return repository->createImageMark("Photo", {1, 2, 3}); },
         false, "Watermarks must be PNG files."},
        {"the default, a locked logo", [&] { return repository->setDefault(seal); }, false, "You cannot use that mark yet."},
        {"the default, an unknown mark", [&] { return repository->setDefault(std::string("nope")); }, false,
         "Not found."},
        {"the default, her own logo", [&] { return repository->setDefault(devserver::demoWatermarkId("reyes-dental-logo")); },
         true, std::nullopt},
        {"a space's mark removed by its manager", [&] { return repository->deleteMark(club); }, false,
         "You may not do that."},
        {"her own mark removed", [&] { return repository->deleteMark(devserver::demoWatermarkId("dana-handle")); }, true,
         std::nullopt},
        {"approval of her club's mark", [&] { return repository->setSpaceApproval(club, true); }, true, std::nullopt},
        {"approval of another's mark", [&] { return repository->setSpaceApproval(devserver::demoWatermarkId("endo-forum"), false); },
         false, "You may not do that."},
    };
    for (const Case& c : cases) {
        const WatermarkWriteResult r = value(c.write());
        EXPECT_EQ(r.ok, c.ok) << c.what << ": " << r.message.value_or("");
        if (c.message) EXPECT_EQ(r.message, c.message) << c.what;
        if (c.ok) EXPECT_FALSE(r.message.has_value()) << c.what;
    }
    const WatermarkCatalog after = value(repository->fetchCatalog());
    EXPECT_EQ(after.defaultWatermarkId, devserver::demoWatermarkId("reyes-dental-logo"));
    EXPECT_FALSE(find(after, devserver::demoWatermarkId("dana-handle")));
    int texts = 0, logos = 0;
    for (const auto& m : after.ownMarks()) {
        texts += m.text == std::optional<std::string>("@dana") ? 1 : 0;
        logos += m.name == "Logo" ? 1 : 0;
    }
    EXPECT_EQ(texts, 1);
    EXPECT_EQ(logos, 1);
    EXPECT_EQ(find(after, club)->approvedForMembers, true);
    // Back to the built-in mark: null on the wire.
    EXPECT_TRUE(value(repository->setDefault(std::nullopt)).ok);
    EXPECT_FALSE(value(repository->fetchCatalog()).defaultWatermarkId.has_value());
}

TEST_F(WatermarkRepositoryDevserverTest, TheImageTravelsAsStandardBase64OfTheBytesGiven) {
    // Bytes with every value, so "+" and "/" both occur in the encoding.
    std::vector<std::uint8_t> png = quorvane::testing::splitPng(30, 30);
    for (int i = 0; i < 256; ++i) png.insert(png.end() - 12, static_cast<std::uint8_t>(i));
    std::string sent;
    httplib::Server peer;
    peer.Post("/watermarks", [&](const httplib::Request& req, httplib::Response& res) {
        sent = req.body;
        res.status = 201;
        res.set_content("{}", "application/json");
    });
    const int port = peer.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { peer.listen_after_bind(); });
    ApiConfig config;
    config.apiBaseUrl = "http://127.0.0.1:" + std::to_string(port);
    auto api = VexoInstance::create(backend.session.hooks(), std::nullopt, config);
    WatermarkRepositoryImpl direct(api);
    EXPECT_TRUE(value(direct.createImageMark("Logo", png)).ok);
    peer.stop();
    serving.join();
    const Json body = Json::parse(sent);
    EXPECT_EQ(body["name"], "Logo");
    EXPECT_EQ(body["ownerType"], "user");
    EXPECT_EQ(body["kind"], "image");
    EXPECT_EQ(body["config"], (Json{{"position", "bottom_right"}}));
    gsize length = 0;
    guchar* decoded = g_base64_decode(body["pngBase64"].get<std::string>().c_str(), &length);
    EXPECT_EQ(std::vector<std::uint8_t>(decoded, decoded + length), png);
    g_free(decoded);
}

// Answers of a server that is not the local backend.
TEST_F(WatermarkRepositoryDevserverTest, StatusesAndFailureTexts) {
    struct Answer {
        int status;
        std::string body;
    };
    std::mutex mutex;
    Answer next{200, "{}"};
    httplib::Server peer;
    auto reply = [&](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(mutex);
        res.status = next.status;
        if (!next.body.empty()) res.set_content(next.body, "application/json");
    };
    peer.Post("/watermarks", reply);
    peer.Get("/watermarks", reply);
    peer.Delete(R"(/watermarks/(.+))", reply);
    peer.Patch("/users/me/default-watermark", reply);
    peer.Patch(R"(/watermarks/(.+)/approval)", reply);
    const int port = peer.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { peer.listen_after_bind(); });
    ApiConfig config;
    config.apiBaseUrl = "http://127.0.0.1:" + std::to_string(port);
    auto api = VexoInstance::create(backend.session.hooks(), std::nullopt, config);
    WatermarkRepositoryImpl direct(api);
    struct Case {
        const char* what;
        Answer answer;
        std::function<platform::Future<WatermarkWriteResult>()> write;
        bool ok;
        std::optional<std::string> message;
    };
    const Case cases[] = {
        {"delete 204", {204, ""}, [&] { return direct.deleteMark("m1"); }, true, std::nullopt},
        {"delete 200", {200, "{}"}, [&] { return direct.deleteMark("m1"); }, true, std::nullopt},
        {"delete 201", {201, "{}"}, [&] { return direct.deleteMark("m1"); }, false, "That did not work. Please try again."},
        {"create 201", {201, "{}"}, [&] { return direct.createTextMark("@d"); }, true, std::nullopt},
        {"create 204", {204, ""}, [&] { return direct.createTextMark("@d"); }, false, "That did not work. Please try again."},
        {"default 200", {200, "{}"}, [&] { return direct.setDefault(std::string("m1")); }, true, std::nullopt},
        // The default did change: a 204 saved it.
        {"default 204", {204, ""}, [&] { return direct.setDefault(std::string("m1")); }, true, std::nullopt},
        {"default 201", {201, "{}"}, [&] { return direct.setDefault(std::nullopt); }, false,
         "That did not work. Please try again."},
        {"approval 204", {204, ""}, [&] { return direct.setSpaceApproval("m1", true); }, false,
         "That did not work. Please try again."},
        {"503 with a message", {503, R"({"message": "Marks are resting."})"}, [&] { return direct.createTextMark("@d"); },
         false, "Marks are resting."},
        {"503 bare", {503, ""}, [&] { return direct.createTextMark("@d"); }, false, "Custom watermarks are not available yet."},
        {"404 bare", {404, ""}, [&] { return direct.deleteMark("m1"); }, false, "Custom watermarks are not available yet."},
        {"500 bare", {500, ""}, [&] { return direct.createTextMark("@d"); }, false, "That did not work. Please try again."},
        {"409 with an error", {409, R"({"error": "duplicate"})"}, [&] { return direct.createTextMark("@d"); }, false,
         "duplicate"},
        {"422 with a list body", {422, "[1]"}, [&] { return direct.createTextMark("@d"); }, false,
         "That did not work. Please try again."},
        {"message wins over error", {400, R"({"error": "e", "message": "m"})"}, [&] { return direct.createTextMark("@d"); },
         false, "m"},
    };
    for (const Case& c : cases) {
        {
            std::lock_guard lock(mutex);
            next = c.answer;
        }
        const WatermarkWriteResult r = value(c.write());
        EXPECT_EQ(r.ok, c.ok) << c.what;
        EXPECT_EQ(r.message, c.message) << c.what;
    }
    // A catalogue answered other than 200 is the empty catalogue.
    for (const Answer& a : {Answer{503, ""}, Answer{404, "{}"}, Answer{201, "[]"}}) {
        {
            std::lock_guard lock(mutex);
            next = a;
        }
        const WatermarkCatalog c = value(direct.fetchCatalog());
        EXPECT_FALSE(c.available) << a.status;
        EXPECT_TRUE(c.marks.empty());
    }
    peer.stop();
    serving.join();

    // Nobody listens any more: the connection is lost.
    const WatermarkWriteResult lost = value(direct.createTextMark("@d"));
    EXPECT_FALSE(lost.ok);
    EXPECT_EQ(lost.message, "Could not reach Quorvane. Check your connection and try again.");
    EXPECT_FALSE(value(direct.fetchCatalog()).available);
}

TEST_F(WatermarkRepositoryDevserverTest, TheAreaSwitchedOff) {
    devserver::DevServerOptions options = testing_repositories::devserverOptions();
    options.settings["watermarks"] = "unavailable";
    start(std::move(options));
    const WatermarkCatalog catalog = value(repository->fetchCatalog());
    EXPECT_FALSE(catalog.available);
    const WatermarkWriteResult r = value(repository->createTextMark("@dana"));
    EXPECT_FALSE(r.ok);
    // The backend's code, put in words.
    EXPECT_EQ(watermarkMemberText(r.message), "Custom watermarks are not available yet.");
}

}  // namespace
}  // namespace quorvane
