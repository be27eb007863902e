#pragma once
// The case upload queue of a signed-in session against the local backend
// program, over the real photo service and the real draft store in a
// temporary directory; the posts on screen and the notices are fakes.
#include <gtest/gtest.h>

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/db/db_helper.h"
#include "devserver/server/demo_seed.h"
#include "platform/db/database.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/views/cases/upload/upload_fakes.h"
#include "tests/devserver/devserver_session.h"
#include "tests/platform/image/image_fixtures.h"

namespace case_upload_fakes {

using Json = nlohmann::ordered_json;

class CaseUploadDevserverTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The records' times are checked against the real clock by the store.
        loop.setWallTime(std::chrono::time_point_cast<platform::Duration>(std::chrono::system_clock::now()));
        ASSERT_NO_FATAL_FAILURE(
            devserver_session::start(child, {"--port", "0", "--ephemeral", "--quiet", "--test-faults"}, port));
        config = devserver_session::apiConfig(port);
        session.bearer = devserver_session::signIn(port);
        ASSERT_FALSE(session.bearer->empty());
        PollEtagInterceptor::instance()->clear();
        api = VexoInstance::create(session.hooks(), std::nullopt, config);
        char tmpl[] = "/tmp/qv-case-upload-XXXXXX";
        dir = mkdtemp(tmpl);
        localDatabase = std::make_shared<LocalDatabase>(LocalDatabaseSettings{.directory = dir});
        harness = makeHarness();
    }
    void TearDown() override {
        harness.reset();
        auto closed = platform::DatabaseFactory::closeAll();
        localDatabase.reset();
        loop.runUntilIdle();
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
    // With `notices` (such as those the app puts in) in place of the fake.
    std::unique_ptr<Session> makeHarness(std::shared_ptr<CaseUploadNotices> notices = nullptr) {
        auto s = std::make_unique<Session>();
        GalleryOptions options;
        options.imaging = ImagingConfig{"127.0.0.1", true};
        options.finalizeBaseDelay = std::chrono::milliseconds(10);
        platform::ProviderContainer::Options o;
        o.overrides.push_back(galleryRepositoryProvider.overrideWithValue(
            std::make_shared<GalleryRepositoryImpl>(api, defaultGcsUploadVexo(options.imaging), options)));
        o.overrides.push_back(currentUIDAsyncProvider.overrideWithValue(member));
        o.overrides.push_back(caseUploadHostProvider.overrideWithValue(s->host));
        o.overrides.push_back(caseUploadNoticesProvider.overrideWithValue(
            notices ? std::move(notices) : std::static_pointer_cast<CaseUploadNotices>(s->notices)));
        o.overrides.push_back(caseUploadSettledReportProvider.overrideWithValue(CaseUploadSettledReport{}));
        // Every session of the test, as every run of the app, reaches the one file in `dir`.
        o.overrides.push_back(localDatabaseProvider.overrideWithValue(localDatabase));
        s->container = std::make_unique<platform::ProviderContainer>(std::move(o));
        return s;
    }

    Json call(const std::string& method, const std::string& path, const Json& body = nullptr) {
        return devserver_session::call(port, *session.bearer, method, path, body);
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
        return devserver_session::awaitOn(loop, until, std::chrono::milliseconds(100), eachRound);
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
    std::shared_ptr<LocalDatabase> localDatabase;
    const std::string member = devserver::demoMemberId("dana-reyes");
    std::unique_ptr<Session> harness;
    // Runs after each round of await (a window test pumps GTK there).
    std::function<void()> eachRound;
};

}  // namespace case_upload_fakes
