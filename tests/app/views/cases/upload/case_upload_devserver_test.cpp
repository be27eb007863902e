// The case upload queue against the local backend program with its upload
// settings: the limit of three storage PUTs in flight, PUT failures and the
// second attempt, refusals of a caption and of an image, the size limit,
// and a restart in the middle of an upload resumed from the device record.
#include <gtest/gtest.h>

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "app/api/api_config.h"
#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/db/db_helper.h"
#include "app/views/cases/upload/case_upload_texts.h"
#include "devserver/demo_seed.h"
#include "platform/db/database.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/views/cases/upload/upload_fakes.h"
#include "tests/devserver/devserver_program.h"
#include "tests/platform/image/image_fixtures.h"

namespace case_upload_fakes {
namespace {

using Json = nlohmann::ordered_json;

class CaseUploadDevserverTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The records' times are checked against the real clock by the store.
        loop.setWallTime(std::chrono::time_point_cast<platform::Duration>(std::chrono::system_clock::now()));
        ASSERT_NO_FATAL_FAILURE(devserver_program::spawn(
            child, {"--port", "0", "--ephemeral", "--quiet", "--test-faults"},
            devserver_program::cleanEnvironment("/nonexistent")));
        std::smatch m;
        const std::string listening = child.readLine();
        ASSERT_TRUE(std::regex_search(listening, m, std::regex(R"(127\.0\.0\.1:(\d+))"))) << listening;
        port = std::stoi(m[1]);
        config.apiBaseUrl = "http://127.0.0.1:" + std::to_string(port);
        config.oauthClientId = "11111111-2222-3333-4444-555555555555";
        httplib::Client client("127.0.0.1", port);
        auto r = client.Post("/sso/public/auth/v2",
                             Json{{"email", "demo@quorvane.test"}, {"password", "quorvane-demo"}}.dump(),
                             "application/json");
        ASSERT_TRUE(r && r->status == 200);
        session.bearer = Json::parse(r->body).value("access_token", "");
        PollEtagInterceptor::instance()->clear();
        api = VexoInstance::create(session.hooks(), std::nullopt, config);
        char tmpl[] = "/tmp/qv-case-upload-XXXXXX";
        dir = mkdtemp(tmpl);
        DBHelper::resetForTest();
        DBHelper::setDirectoryForTest(dir);
        harness = makeHarness();
    }
    void TearDown() override {
        harness.reset();
        auto closed = platform::DatabaseFactory::closeAll();
        loop.runUntilIdle();
        DBHelper::resetForTest();
        DBHelper::setDirectoryForTest(std::nullopt);
        std::filesystem::remove_all(dir);
    }

    // A signed-in session's queue over the real photo service and the real
    // draft store in `dir`; the posts on screen and the notices are fakes.
    struct Session {
        std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>();
        std::shared_ptr<FakeNotices> notices = std::make_shared<FakeNotices>();
        std::unique_ptr<platform::ProviderContainer> container;
        std::shared_ptr<CaseUploadQueue> queue() { return platform::notifier(*container, caseUploadQueueProvider); }
        CaseUploadBatch batch(const std::string& caseId) {
            const auto all = platform::read(*container, caseUploadQueueProvider);
            const CaseUploadBatch* b = all.find(caseId);
            return b ? *b : CaseUploadBatch{};
        }
    };
    std::unique_ptr<Session> makeHarness() {
        auto s = std::make_unique<Session>();
        GalleryOptions options;
        options.imaging = ImagingConfig{"127.0.0.1", true};
        options.finalizeBaseDelay = std::chrono::milliseconds(10);
        platform::ProviderContainer::Options o;
        o.overrides.push_back(galleryRepositoryProvider.overrideWithValue(
            std::make_shared<GalleryRepositoryImpl>(api, defaultGcsUploadVexo(options.imaging), options)));
        o.overrides.push_back(currentUIDAsyncProvider.overrideWithValue(member));
        o.overrides.push_back(caseUploadHostProvider.overrideWithValue(s->host));
        o.overrides.push_back(caseUploadNoticesProvider.overrideWithValue(s->notices));
        o.overrides.push_back(caseUploadSettledReportProvider.overrideWithValue(CaseUploadSettledReport{}));
        s->container = std::make_unique<platform::ProviderContainer>(std::move(o));
        return s;
    }

    Json call(const std::string& method, const std::string& path, const Json& body = nullptr) {
        httplib::Client client("127.0.0.1", port);
        httplib::Headers auth{{"Authorization", "Bearer " + *session.bearer}};
        auto r = method == "GET" ? client.Get(path, auth) : client.Post(path, auth, body.dump(), "application/json");
        if (!r) return Json();
        if (r->status != 200) return Json(r->status);
        return Json::parse(r->body);
    }
    void uploadSettings(const Json& settings) { ASSERT_TRUE(call("POST", "/test/uploads", settings).is_object()); }
    std::set<std::int64_t> storedOrders(const std::string& caseId) {
        std::set<std::int64_t> out;
        const Json photos = call("GET", "/photos/parent/" + caseId);
        const Json& list = photos.is_object() && photos.contains("data") ? photos["data"] : photos;
        if (list.is_array())
            for (const auto& p : list) out.insert(p.value("displayOrder", -1));
        return out;
    }
    // Runs the loop with the network until `until` holds; timers move on
    // the virtual clock.
    bool await(const std::function<bool()>& until) {
        for (int i = 0; i < 4000; ++i) {
            loop.runUntilIdle();
            if (until()) return true;
            if (loop.pendingTimers() > 0) loop.advance(std::chrono::milliseconds(100));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    static std::vector<PhotoModel> photos(int n, const std::string& caseId, int width = 320) {
        std::vector<PhotoModel> out;
        const auto jpeg = quorvane::testing::splitJpeg(width, 240);
        for (int i = 0; i < n; ++i) {
            PhotoModel p = QueueHarness::photo("local-" + caseId + "-" + std::to_string(i), i);
            p.id = "8c1d2e3f-0000-4000-8000-00000000000" + std::to_string(i);
            p.parentId = caseId;
            p.mimeType = "image/jpeg";
            p.name = "photo_" + std::to_string(i + 1) + ".jpg";
            p.body = jpeg;
            p.caption.reset();
            out.push_back(std::move(p));
        }
        return out;
    }
    std::vector<PickedFile> filesOf(const std::vector<PhotoModel>& ps) {
        std::vector<PickedFile> out;
        for (std::size_t i = 0; i < ps.size(); ++i) {
            const std::string path = dir + "/IMG_" + std::to_string(i) + ".jpg";
            std::ofstream f(path, std::ios::binary);
            f.write(reinterpret_cast<const char*>(ps[i].body->data()), static_cast<std::streamsize>(ps[i].body->size()));
            out.push_back(PickedFile::onDisk(path, std::string("image/jpeg")));
        }
        return out;
    }
    static bool settled(const CaseUploadBatch& b) { return !b.items.empty() && b.settled(); }

    platform::TestEventLoop loop;
    devserver_program::Child child;
    int port = 0;
    ApiConfig config;
    testing_api::FakeSession session;
    std::shared_ptr<VexoInstance> api;
    std::string dir;
    const std::string member = devserver::demoMemberId("dana-reyes");
    std::unique_ptr<Session> harness;
};

TEST_F(CaseUploadDevserverTest, NeverMoreThanThreeStoragePutsAreInFlight) {
    uploadSettings({{"putDelayMs", 250}});
    const std::string caseId = "6f0a1b2c-3d4e-4f50-8a6b-7c8d9e0f1a21";
    harness->queue()->enqueue(caseId, photos(7, caseId));
    ASSERT_TRUE(await([&] { return settled(harness->batch(caseId)); }));
    EXPECT_TRUE(harness->batch(caseId).allDone());
    const Json counts = call("GET", "/test/uploads");
    EXPECT_EQ(counts["puts"], 7);
    EXPECT_EQ(counts["maxPutsInFlight"], 3);
    EXPECT_EQ(counts["putsInFlight"], 0);
    EXPECT_EQ(storedOrders(caseId), (std::set<std::int64_t>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(harness->host->count("replace " + caseId), 7u);
}

TEST_F(CaseUploadDevserverTest, AFailedPutIsSentAgainAndTwoFailuresLeaveItRetryable) {
    uploadSettings({{"failingPuts", {1, 2, 3}}});
    const std::string caseId = "6f0a1b2c-3d4e-4f50-8a6b-7c8d9e0f1a22";
    auto ps = photos(2, caseId);
    harness->queue()->enqueue(caseId, {ps[0]});
    // PUTs 1 and 2 fail: both attempts of the first photo.
    ASSERT_TRUE(await([&] { return settled(harness->batch(caseId)); }));
    CasePhotoUpload item = harness->batch(caseId).items[0];
    EXPECT_EQ(item.status, CasePhotoUploadStatus::failed);
    EXPECT_TRUE(item.retryable);
    EXPECT_EQ(item.attempts, 2);
    EXPECT_EQ(harness->notices->shown.size(), 1u);
    // PUT 3 fails, PUT 4 goes through: the retry's second attempt stores it.
    harness->queue()->retry(caseId, item.localId);
    ASSERT_TRUE(await([&] { return settled(harness->batch(caseId)); }));
    item = harness->batch(caseId).items[0];
    EXPECT_EQ(item.status, CasePhotoUploadStatus::done);
    EXPECT_EQ(item.attempts, 2);
    EXPECT_EQ(call("GET", "/test/uploads")["puts"], 4);
    EXPECT_EQ(storedOrders(caseId), (std::set<std::int64_t>{0}));
}

TEST_F(CaseUploadDevserverTest, TheServersRefusalsAndSizeLimitAreFinal) {
    uploadSettings({{"captionTrigger", "Smith"}, {"refusedImageWidth", 333}});
    const std::string caseId = "6f0a1b2c-3d4e-4f50-8a6b-7c8d9e0f1a23";
    auto ps = photos(2, caseId);
    ps[0].caption = "Mrs SMITH before";
    ps[1] = photos(1, caseId, 333)[0];
    ps[1].id = "8c1d2e3f-0000-4000-8000-000000000009";
    ps[1].displayOrder = 1;
    harness->queue()->enqueue(caseId, ps);
    ASSERT_TRUE(await([&] { return settled(harness->batch(caseId)); }));
    const auto b = harness->batch(caseId);
    EXPECT_TRUE(b.items[0].captionRefused);
    EXPECT_FALSE(b.items[0].retryable);
    EXPECT_EQ(b.items[0].attempts, 1);
    // The image itself: final, with its text, no caption to fix.
    EXPECT_FALSE(b.items[1].captionRefused);
    EXPECT_FALSE(b.items[1].retryable);
    EXPECT_EQ(b.items[1].refusal, std::string("This photo may show something that identifies a patient."));
    // Without its caption the first photo goes through.
    harness->queue()->retryWithCaption(caseId, b.items[0].localId, std::string("  "));
    ASSERT_TRUE(await([&] { return harness->batch(caseId).items[0].status == CasePhotoUploadStatus::done; }));
    EXPECT_EQ(storedOrders(caseId), (std::set<std::int64_t>{0}));

    uploadSettings({{"maxUploadBytes", 200}});
    const std::string big = "6f0a1b2c-3d4e-4f50-8a6b-7c8d9e0f1a24";
    harness->queue()->enqueue(big, photos(1, big));
    ASSERT_TRUE(await([&] { return settled(harness->batch(big)); }));
    const auto tooLarge = harness->batch(big).items[0];
    EXPECT_FALSE(tooLarge.retryable);
    EXPECT_EQ(tooLarge.refusal, std::string(kCasePhotoTooLargeText));
    EXPECT_EQ(call("GET", "/test/uploads")["puts"], 0);
}

TEST_F(CaseUploadDevserverTest, ARestartInTheMiddleOfAnUploadSendsWhatNeverArrived) {
    const std::string resumedCase = "6f0a1b2c-3d4e-4f50-8a6b-7c8d9e0f1a26";
    auto ps = photos(4, resumedCase);
    const auto files = filesOf(ps);
    // Three PUTs hang long enough for the app to be closed; the fourth waits.
    uploadSettings({{"putDelayMs", 1500}});
    harness->queue()->enqueue(resumedCase, ps, {}, files);
    // Without waiting for the transfers themselves.
    ASSERT_TRUE(loop.runUntil([&] { return call("GET", "/test/uploads")["putsInFlight"] == 3; }));
    // Quit: the queue is disposed with its container while PUTs run.
    harness.reset();
    loop.runUntilIdle();

    harness = makeHarness();
    uploadSettings({{"putDelayMs", 0}});
    auto store = std::make_shared<SqlboxCaseDraftStore>();
    auto loaded = store->loadUploadRecord(member, resumedCase);
    ASSERT_TRUE(await([&] { return loaded.isReady(); }));
    ASSERT_TRUE(loaded.get().has_value());
    const CaseUploadRecord record = *loaded.get();
    ASSERT_EQ(record.photos.size(), 4u);
    const std::vector<int> missing = missingRecordedPhotos(record, storedOrders(resumedCase));
    ASSERT_FALSE(missing.empty());
    EXPECT_LT(missing.size(), 5u);
    // One file went from the device meanwhile.
    std::filesystem::remove(record.photos[static_cast<std::size_t>(missing.back())].path);
    auto resumed = harness->queue()->resumeFromRecord(missing, record, member);
    ASSERT_TRUE(await([&] { return resumed.isReady() && (missing.size() == 1 || settled(harness->batch(resumedCase))); }));
    EXPECT_EQ(resumed.get(), 1);
    std::set<std::int64_t> expected{0, 1, 2, 3};
    expected.erase(missing.back());
    ASSERT_TRUE(await([&] { return storedOrders(resumedCase) == expected; })) << storedOrders(resumedCase).size();
    // Everything that could be read arrived: the case is loaded afresh and
    // its record goes.
    if (missing.size() > 1) {
        ASSERT_TRUE(await([&] { return harness->host->count("refresh " + resumedCase) == 1; }));
    }
    auto after = store->loadUploadRecord(member, resumedCase);
    ASSERT_TRUE(await([&] { return after.isReady(); }));
    EXPECT_FALSE(after.get().has_value());
}

}  // namespace
}  // namespace case_upload_fakes
