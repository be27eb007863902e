// The de-identification status as read from the backend, the variant and
// URL a card draws, the reasons shown, and the check and the export
// authorisation against a loopback server (every status an answer, a
// transport failure a status or a reason, never an error).
#include <gtest/gtest.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <thread>

#include "app/api/vexo_instance.h"
#include "app/repositories/photo/photo_deid_repository.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/services/error_reporting/service_fixture.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;
using S = PhotoDeidState;
using V = PhotoExportVariant;

TEST(PhotoDeidStatusRead, EachFieldIsReadOnItsOwn) {
    struct Row {
        Json body;
        PhotoDeidStatus status;
    } rows[] = {
        {Json{{"status", "clear"}, {"textRegions", 2.9}, {"detector", "ocr"}, {"variant", "original"}},
         {S::clear, 2, std::string("ocr"), V::original}},
        {Json{{"status", "text_found"}, {"textRegions", "3"}, {"detector", 7}}, {S::textFound, 0, std::nullopt, V::enhanced}},
        {Json{{"status", "Text_Found"}}, {S::unknown, 0, std::nullopt, V::enhanced}},
        {Json{{"status", "error"}, {"variant", "ORIGINAL"}}, {S::error, 0, std::nullopt, V::enhanced}},
        {Json{{"status", 1}, {"textRegions", 4}, {"variant", "enhanced"}}, {S::unknown, 4, std::nullopt, V::enhanced}},
        {Json::array({1, 2}), PhotoDeidStatus::unknownStatus()},
        {Json("clear"), PhotoDeidStatus::unknownStatus()},
    };
    for (const auto& r : rows) EXPECT_EQ(PhotoDeidStatus::fromJson(r.body), r.status) << r.body.dump();
    EXPECT_TRUE((PhotoDeidStatus{S::clear, 0, std::nullopt, V::original}).allowsPhoto());
    EXPECT_FALSE(PhotoDeidStatus::errorStatus().allowsPhoto());
}

TEST(PhotoDrawnVariant, EnhancedOnlyWhenShownAndPresent) {
    struct Row {
        std::optional<std::string> displayVariant;
        std::optional<std::string> enhancedUrl;
        V variant;
    } rows[] = {
        {std::nullopt, std::string("https://x/e.jpg"), V::enhanced},
        {std::string("enhanced"), std::string("https://x/e.jpg"), V::enhanced},
        {std::string("original"), std::string("https://x/e.jpg"), V::original},
        {std::string("enhanced"), std::string(""), V::original},
        {std::nullopt, std::nullopt, V::original},
    };
    for (const auto& r : rows) {
        PhotoModel p;
        p.id = "p";
        p.displayVariant = r.displayVariant;
        p.enhancedUrl = r.enhancedUrl;
        EXPECT_EQ(drawnVariantFor(p), r.variant) << r.displayVariant.value_or("-") << " " << r.enhancedUrl.value_or("-");
        if (r.variant == V::enhanced) EXPECT_EQ(drawnUrlFor(p), *p.resolvedEnhancedUrl());
        else EXPECT_EQ(drawnUrlFor(p), p.url());
    }
}

TEST(PhotoDeidReason, OneSentencePerState) {
    EXPECT_EQ(deidReasonFor({S::unknown}), "Checking this photo for patient information.");
    EXPECT_EQ(deidReasonFor({S::clear}), std::nullopt);
    EXPECT_EQ(deidReasonFor({S::textFound}),
              "This photo has text burned in (a name, a date, a clinic label). Remove it before exporting.");
    EXPECT_EQ(deidReasonFor({S::error}), "We could not check this photo. Try again.");
}

class CountingDeidRepository : public PhotoDeidRepository {
public:
    std::vector<std::pair<std::string, bool>> checks;
    platform::Future<PhotoDeidStatus> check(std::string photoId, bool refresh) override {
        checks.emplace_back(photoId, refresh);
        return platform::makeReadyFuture(PhotoDeidStatus{S::textFound, 1, std::nullopt, V::original});
    }
    platform::Future<std::optional<std::string>> authorizeExport(std::string) override {
        return platform::makeReadyFuture(std::optional<std::string>());
    }
};

TEST(PhotoDeidStatusProvider, AnEmptyIdIsUnknownWithoutACallAndAnIdIsCheckedWithoutRefresh) {
    platform::TestEventLoop loop;
    auto repo = std::make_shared<CountingDeidRepository>();
    platform::ProviderContainer::Options o;
    o.overrides.push_back(photoDeidRepositoryProvider.overrideWithValue(std::static_pointer_cast<PhotoDeidRepository>(repo)));
    platform::ProviderContainer container(std::move(o));
    auto empty = platform::listen(container, photoDeidStatusProvider(std::string()), [](const auto*, const auto&) {});
    auto one = platform::listen(container, photoDeidStatusProvider(std::string("p1")), [](const auto*, const auto&) {});
    loop.runUntilIdle();
    const auto emptyValue = platform::read(container, photoDeidStatusProvider(std::string()));
    ASSERT_TRUE(emptyValue.valueOrNull());
    EXPECT_EQ(*emptyValue.valueOrNull(), PhotoDeidStatus::unknownStatus());
    const auto oneValue = platform::read(container, photoDeidStatusProvider(std::string("p1")));
    ASSERT_TRUE(oneValue.valueOrNull());
    EXPECT_EQ(oneValue.valueOrNull()->state, S::textFound);
    EXPECT_EQ(repo->checks, (std::vector<std::pair<std::string, bool>>{{"p1", false}}));
}

class PhotoDeidLoopbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.Get(R"(/photos/([^/]+)/deid-check)", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(mutex);
                queries.push_back(req.has_param("refresh") ? req.get_param_value("refresh") : "<none>");
                queryCounts.push_back(req.params.size());
            }
            res.status = status;
            res.set_content(body, contentType);
        });
        server.Post(R"(/photos/([^/]+)/export)", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(mutex);
                sent.push_back(req.body);
            }
            res.status = status;
            res.set_content(body, contentType);
        });
        server.set_keep_alive_max_count(1);
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::yield();
        ApiConfig config;
        config.apiBaseUrl = "http://127.0.0.1:" + std::to_string(port);
        api = VexoInstance::create(session.hooks(), std::nullopt, config);
    }
    void TearDown() override {
        server.stop();
        if (thread.joinable()) thread.join();
        fx.loop.runUntilIdle();
    }
    template <class F>
    void finish(F& f) {
        for (int i = 0; i < 600 && !f.isReady(); ++i) {
            fx.loop.runUntil([&] { return f.isReady(); }, std::chrono::milliseconds(15));
            if (!f.isReady()) fx.loop.advanceOpen(std::chrono::milliseconds(100));
        }
        ASSERT_TRUE(f.isReady());
        ASSERT_FALSE(f.hasError());
    }
    PhotoDeidStatus check(bool refresh) {
        PhotoDeidRepositoryImpl repo(api);
        auto f = repo.check("photo-1", refresh);
        finish(f);
        return f.isReady() && !f.hasError() ? f.get() : PhotoDeidStatus{};
    }
    std::optional<std::string> authorize(const std::string& id = "photo-1") {
        PhotoDeidRepositoryImpl repo(api);
        auto f = repo.authorizeExport(id);
        finish(f);
        return f.isReady() && !f.hasError() ? f.get() : std::optional<std::string>("<unfinished>");
    }

    error_reporting_test::ServiceFixture fx;
    testing_api::FakeSession session;
    std::shared_ptr<VexoInstance> api;
    httplib::Server server;
    std::thread thread;
    int port = 0;
    int status = 200;
    std::string body = "{}";
    std::string contentType = "application/json";
    std::mutex mutex;
    std::vector<std::string> queries;
    std::vector<size_t> queryCounts;
    std::vector<std::string> sent;
};

TEST_F(PhotoDeidLoopbackTest, CheckSendsRefreshOnlyWhenAskedAndReadsTheAnswer) {
    body = R"({"status": "clear", "textRegions": 0, "detector": "devserver", "variant": "original"})";
    EXPECT_EQ(check(false), (PhotoDeidStatus{S::clear, 0, std::string("devserver"), V::original}));
    EXPECT_EQ(check(true).state, S::clear);
    std::lock_guard lock(mutex);
    EXPECT_EQ(queries, (std::vector<std::string>{"<none>", "true"}));
    EXPECT_EQ(queryCounts, (std::vector<size_t>{0, 1}));
}

TEST_F(PhotoDeidLoopbackTest, CheckAnswersEveryStatusAndFailureWithAStatus) {
    struct Row {
        int status;
        std::string body;
        S state;
    } rows[] = {
        {200, R"([1, 2])", S::unknown},
        {200, R"("clear")", S::unknown},
        {404, R"({"status": "clear"})", S::error},
        {500, "oops", S::error},
    };
    for (const auto& r : rows) {
        status = r.status;
        body = r.body;
        EXPECT_EQ(check(false).state, r.state) << r.status << " " << r.body;
    }
    PhotoDeidRepositoryImpl repo(api);
    auto empty = repo.check("", false);
    ASSERT_TRUE(empty.isReady());
    EXPECT_EQ(empty.get(), PhotoDeidStatus::unknownStatus());
}

TEST_F(PhotoDeidLoopbackTest, AuthorizeExportAttestsAndReadsEachRefusal) {
    struct Row {
        int status;
        std::string body;
        std::string contentType;
        std::optional<std::string> reason;
    } rows[] = {
        {200, "{}", "application/json", std::nullopt},
        {403, R"({"code": "watermarks_disabled", "message": ""})", "application/json",
         "Exporting cards is turned off right now. Try again later."},
        {403, R"({"code": "watermarks_disabled", "message": "Exports are paused."})", "application/json",
         "Exports are paused."},
        {409, R"({"code": "deid_not_clear", "message": "Remove the text first."})", "application/json",
         "Remove the text first."},
        {409, R"({"code": "deid_not_clear"})", "application/json", "We could not check this photo. Try again."},
        {500, "<html>broken</html>", "text/html", "We could not check this photo. Try again."},
        {403, "{\"code\": \"watermarks_disabled\", \"message\": \"\xff\"}", "application/json",
         "We could not check this photo. Try again."},
        {403, R"({"code": "watermarks_disabled", "message": "Pause"})", "text/plain", "Pause"},
    };
    for (const auto& r : rows) {
        status = r.status;
        body = r.body;
        contentType = r.contentType;
        EXPECT_EQ(authorize(), r.reason) << r.status << " " << r.body;
    }
    std::lock_guard lock(mutex);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(Json::parse(sent[0]), (Json{{"attested", true}}));
}

TEST_F(PhotoDeidLoopbackTest, ATransportFailureIsAStatusOrAReasonNeverAnError) {
    server.stop();
    thread.join();
    EXPECT_EQ(check(false), PhotoDeidStatus::errorStatus());
    EXPECT_EQ(authorize(), "We could not check this photo. Try again.");
    EXPECT_EQ(authorize(""), "We could not check this photo. Try again.");
}

}  // namespace
}  // namespace quorvane
