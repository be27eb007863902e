// The case upload queue against the local backend program with its upload
// settings: the limit of three storage PUTs in flight, PUT failures and the
// second attempt, refusals of a caption and of an image, the size limit,
// and a restart in the middle of an upload resumed from the device record.
#include <gtest/gtest.h>

#include "app/views/cases/upload/case_upload_texts.h"
#include "tests/app/views/cases/upload/case_upload_devserver_fixture.h"

namespace case_upload_fakes {
namespace {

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
    auto store = std::make_shared<SqlboxCaseDraftStore>(DBHelper(localDatabase));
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
