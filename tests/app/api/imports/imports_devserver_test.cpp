// The Files and drop inbox clients against the local backend in this
// process, as the demo member: her shelf and inbox read, a note saved and
// removed, a batch filed and undone, and another member's ids refused.
#include "app/api/drop_api.h"
#include "app/api/files_api.h"
#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/services/files/files_document_store.h"
#include "devserver/areas/drop/drop_api.h"
#include "devserver/areas/files/files_api.h"
#include "platform/async/test_event_loop.h"
#include "tests/app/api/fake_session.h"
#include "tests/devserver/dev_server_fixture.h"

namespace {

using quorvane::ArtifactKind;
using quorvane::DropBatchOutcome;
using quorvane::devserver::demoDocumentId;
using quorvane::devserver::demoDropBatchId;
using quorvane::devserver::demoDropItemId;
using quorvane::devserver::testing::DevServerTest;

class ImportsDevserverTest : public DevServerTest {
protected:
    void SetUp() override {
        DevServerTest::SetUp();
        quorvane::ApiConfig config;
        config.apiBaseUrl = "http://127.0.0.1:" + std::to_string(server_->port());
        config.oauthClientId = "11111111-2222-3333-4444-555555555555";
        session.bearer = api().signIn().access;
        quorvane::PollEtagInterceptor::instance()->clear();
        client = quorvane::VexoInstance::create(session.hooks(), std::nullopt, config);
        files = std::make_shared<quorvane::FilesApi>(client->client());
        drop = std::make_shared<quorvane::DropApi>(client->client());
    }
    void TearDown() override {
        files.reset();
        drop.reset();
        client.reset();
        loop.runUntilIdle();
        DevServerTest::TearDown();
    }
    template <class T>
    platform::Future<T> settle(platform::Future<T> f) {
        for (int i = 0; i < 200 && !f.isReady(); ++i) {
            loop.runUntilIdle();
            loop.advance(std::chrono::seconds(11));
        }
        EXPECT_TRUE(f.isReady());
        return f;
    }
    template <class E, class T>
    std::optional<int> statusOf(platform::Future<T> f) {
        f = settle(std::move(f));
        try {
            f.get();
        } catch (const E& e) {
            return e.status;
        }
        return std::nullopt;
    }

    platform::TestEventLoop loop;
    testing_api::FakeSession session;
    std::shared_ptr<quorvane::VexoInstance> client;
    std::shared_ptr<quorvane::FilesApi> files;
    std::shared_ptr<quorvane::DropApi> drop;
};

TEST_F(ImportsDevserverTest, TheDemoMembersFilesAreReadSavedAndRemoved) {
    EXPECT_EQ(settle(files->listDocuments()).get().size(), 4u);
    auto letters = settle(files->listDocuments(ArtifactKind::letter, std::string(" referral "))).get();
    ASSERT_EQ(letters.size(), 1u);
    EXPECT_EQ(letters[0].title, "Referral to endodontics");
    ASSERT_TRUE(letters[0].createdAt);
    quorvane::FilesDocumentStore store(files);
    auto saved = settle(store.saveDocument("Crown prep", std::nullopt, ArtifactKind::note, "")).get();
    EXPECT_EQ(saved.title, "Untitled note");
    EXPECT_EQ(settle(files->getDocument(saved.id)).get().body, "Crown prep");
    settle(files->deleteDocument(saved.id)).get();
    EXPECT_EQ((statusOf<quorvane::FilesApiException>(files->getDocument(saved.id))), 404);
    // Another member's note does not exist for her.
    const std::string marcus = demoDocumentId("marcus-chen/own-note");
    EXPECT_EQ((statusOf<quorvane::FilesApiException>(files->getDocument(marcus))), 404);
    EXPECT_EQ((statusOf<quorvane::FilesApiException>(files->deleteDocument(marcus))), 404);
}

TEST_F(ImportsDevserverTest, TheDemoMembersInboxIsFiledByBatchAndUndone) {
    auto items = settle(drop->inbox()).get();
    EXPECT_EQ(items.size(), 6u);
    const std::string course = demoDropItemId("dana-reyes/implant-course");
    const std::string cv = demoDropItemId("dana-reyes/cv");
    auto results = settle(drop->confirmBatch(demoDropBatchId("dana-reyes/monday-scan"), {course, cv})).get();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].result, DropBatchOutcome::confirmed);
    EXPECT_EQ(results[1].result, DropBatchOutcome::confirmed);
    EXPECT_EQ(settle(drop->inbox()).get().size(), 4u);
    EXPECT_EQ(settle(drop->undo(course)).get().status, quorvane::DropItemStatus::undone);
    EXPECT_EQ((statusOf<quorvane::DropException>(drop->undo(demoDropItemId("dana-reyes/cpr-course")))), 409);
    EXPECT_EQ((statusOf<quorvane::DropException>(drop->confirm(cv, std::nullopt))), 409);
    EXPECT_EQ((statusOf<quorvane::DropException>(drop->confirm(demoDropItemId("marcus-chen/endo-course"),
                                                                 std::nullopt))),
              404);
}

}  // namespace
