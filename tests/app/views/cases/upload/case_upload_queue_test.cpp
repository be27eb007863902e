// The case upload queue on fakes and the test loop's virtual clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/services/auth/session/session_end.h"
#include "tests/app/views/cases/upload/upload_fakes.h"
#include "app/utils/uuid_text.h"
#include "platform/image/image_codec.h"
#include "tests/platform/image/image_fixtures.h"

namespace {

using namespace case_upload_fakes;
using quorvane::CasePhotoUploadStatus;
using Status = CasePhotoUploadStatus;

class CaseUploadQueueTest : public ::testing::Test {
protected:
    QueueHarness h;
    std::vector<Status> statuses(const std::string& caseId) {
        std::vector<Status> out;
        for (const auto& i : h.batch(caseId).items) out.push_back(i.status);
        return out;
    }
};

TEST_F(CaseUploadQueueTest, AnEmptyPhotoListMakesNoBatchNoStopwatchAndNoRecord) {
    h.queue()->enqueue("case-1", {}, {"space-1"}, std::vector<PickedFile>{});
    h.idle();
    EXPECT_TRUE(h.state().empty());
    EXPECT_TRUE(h.store->log.empty());
    EXPECT_TRUE(h.gallery->transfers.empty());
}

TEST_F(CaseUploadQueueTest, AtMostThreeTransfersRunOverAllCasesAndEachEndStartsTheNext) {
    h.queue()->enqueue("case-1", QueueHarness::photos(4, "a"));
    h.queue()->enqueue("case-2", QueueHarness::photos(1, "b"));
    h.idle();
    EXPECT_EQ(h.gallery->open().size(), 3u);
    EXPECT_EQ(h.queue()->inFlight(), 3);
    EXPECT_EQ(statuses("case-1"), (std::vector<Status>{Status::uploading, Status::uploading, Status::uploading,
                                                       Status::queued}));
    EXPECT_EQ(statuses("case-2"), (std::vector<Status>{Status::queued}));
    // The oldest case's photos go first, then the next case's.
    FakeGallery::succeed(h.gallery->transfers[1]);
    h.idle();
    EXPECT_EQ(h.gallery->open().size(), 3u);
    EXPECT_EQ(h.gallery->transfers.back()->photo.id, "a3");
    FakeGallery::succeed(h.gallery->transfers[0]);
    h.idle();
    EXPECT_EQ(h.gallery->transfers.back()->photo.id, "b0");
    for (int round = 0; round < 3; ++round) {
        for (const auto& t : h.gallery->open()) FakeGallery::succeed(t);
        h.idle();
    }
    EXPECT_TRUE(h.batch("case-1").allDone());
    EXPECT_TRUE(h.batch("case-2").allDone());
    EXPECT_EQ(h.gallery->transfers.size(), 5u);
    EXPECT_EQ(h.queue()->inFlight(), 0);
}

TEST_F(CaseUploadQueueTest, AFailingTransferIsTriedTwiceTwoSecondsApartUnderDifferentIds) {
    h.queue()->enqueue("case-1", QueueHarness::photos(1));
    h.idle();
    ASSERT_EQ(h.gallery->transfers.size(), 1u);
    FakeGallery::fail(h.gallery->transfers[0]);
    h.idle();
    // Nothing is sent again before the pause is over.
    h.loop.advance(std::chrono::milliseconds(1999));
    EXPECT_EQ(h.gallery->transfers.size(), 1u);
    h.loop.advance(std::chrono::milliseconds(1));
    ASSERT_EQ(h.gallery->transfers.size(), 2u);
    EXPECT_EQ(h.gallery->transfers[1]->startedAt - h.gallery->transfers[0]->startedAt, std::chrono::seconds(2));
    EXPECT_NE(h.gallery->transfers[0]->photo.id, h.gallery->transfers[1]->photo.id);
    EXPECT_EQ(h.gallery->transfers[0]->photo.id, "p0");
    FakeGallery::fail(h.gallery->transfers[1]);
    h.idle();
    h.loop.advance(std::chrono::seconds(10));
    EXPECT_EQ(h.gallery->transfers.size(), 2u);
    const CasePhotoUpload item = h.item("case-1", 0);
    EXPECT_EQ(item.status, Status::failed);
    EXPECT_TRUE(item.retryable);
    EXPECT_FALSE(item.captionRefused);
    EXPECT_EQ(item.attempts, 2);
    EXPECT_EQ(item.localId, "p0");
    // Every transfer is quiet: the cards show the failure.
    EXPECT_FALSE(h.gallery->transfers[0]->options.announceRejection);
}

TEST_F(CaseUploadQueueTest, ASecondAttemptThatSucceedsEndsDoneAndSwapsTheStoredPhotoIn) {
    bool hookPrimary = false;
    std::string hookId;
    h.queue()->enqueue("case-1", QueueHarness::photos(1), {"space-1"}, std::nullopt,
                       [&](const PhotoModel& stored, bool primary) {
                           hookId = stored.id;
                           hookPrimary = primary;
                       });
    h.idle();
    FakeGallery::fail(h.gallery->transfers[0]);
    h.idle();
    h.loop.advance(std::chrono::seconds(2));
    FakeGallery::succeed(h.gallery->transfers[1]);
    h.idle();
    const CasePhotoUpload item = h.item("case-1", 0);
    EXPECT_EQ(item.status, Status::done);
    EXPECT_EQ(item.progress, 1.0);
    EXPECT_EQ(item.attempts, 2);
    ASSERT_TRUE(item.uploaded);
    EXPECT_EQ(item.uploaded->id, "server-" + h.gallery->transfers[1]->photo.id);
    EXPECT_EQ(hookId, item.uploaded->id);
    EXPECT_TRUE(hookPrimary);
    EXPECT_EQ(h.host->log, (std::vector<std::string>{"replace case-1 p0 " + item.uploaded->id, "invalidate space-1"}));
}

struct FinalFailure {
    const char* name;
    PhotoUploadOutcome outcome;
    std::optional<std::string> refusal;
    bool captionRefused;
};

void PrintTo(const FinalFailure& f, std::ostream* os) { *os << f.name; }

class FinalFailureTest : public ::testing::TestWithParam<FinalFailure> {};

TEST_P(FinalFailureTest, IsTriedOnceAndNeitherRetryNorAnotherCaptionSendsItAgain) {
    QueueHarness h;
    const FinalFailure& c = GetParam();
    h.queue()->enqueue("case-1", {QueueHarness::photo("p0", 0, "Mrs Smith, 3 May")});
    h.idle();
    h.gallery->transfers[0]->answer.setValue(c.outcome);
    h.idle();
    h.loop.advance(std::chrono::seconds(5));
    ASSERT_EQ(h.gallery->transfers.size(), 1u);
    CasePhotoUpload item = h.item("case-1", 0);
    EXPECT_EQ(item.status, Status::failed);
    EXPECT_FALSE(item.retryable);
    EXPECT_EQ(item.captionRefused, c.captionRefused);
    EXPECT_EQ(item.refusal, c.refusal);
    EXPECT_EQ(item.attempts, 1);
    h.queue()->retry("case-1", "p0");
    h.queue()->retryAllFailed("case-1");
    h.idle();
    EXPECT_EQ(h.gallery->transfers.size(), 1u);
    if (!c.captionRefused) {
        // The image itself was refused: "Upload without caption" would send it again.
        h.queue()->retryWithCaption("case-1", "p0", std::nullopt);
        h.idle();
        EXPECT_EQ(h.gallery->transfers.size(), 1u);
        EXPECT_EQ(h.item("case-1", 0), item);
    }
}

PhotoUploadOutcome refusedWith(std::string field) {
    PhotoUploadOutcome o;
    o.refusal = PhiRefusal(std::move(field), "Remove the patient's name.", {"name"});
    o.rejectionReason = "Remove the patient's name.";
    return o;
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, FinalFailureTest,
    ::testing::Values(FinalFailure{"CaptionRefused", refusedWith("caption"), "Remove the patient's name.", true},
                      FinalFailure{"ImageRefused", refusedWith(""), "Remove the patient's name.", false},
                      FinalFailure{"TooLarge", PhotoUploadOutcome{.tooLarge = true},
                                   std::string(kCasePhotoTooLargeText), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CaseUploadQueueTest, ACaptionOfOnlySpacesSendsTheRefusedPhotoWithoutCaptionUnderANewId) {
    h.queue()->enqueue("case-1", {QueueHarness::photo("p0", 0, "Mrs Smith")}, {}, QueueHarness::files(1));
    h.idle();
    h.gallery->transfers[0]->answer.setValue(refusedWith("caption"));
    h.idle();
    // The refused caption left the device record.
    EXPECT_EQ(h.store->log.back(), "save member-1 case-1 -");
    h.queue()->retryWithCaption("case-1", "p0", std::string("   "));
    h.idle();
    ASSERT_EQ(h.gallery->transfers.size(), 2u);
    EXPECT_FALSE(h.gallery->transfers[1]->photo.caption);
    EXPECT_NE(h.gallery->transfers[1]->photo.id, "p0");
    const CasePhotoUpload item = h.item("case-1", 0);
    EXPECT_EQ(item.status, Status::uploading);
    EXPECT_FALSE(item.refusal);
    EXPECT_FALSE(item.captionRefused);
    EXPECT_EQ(item.localId, "p0");
}

TEST_F(CaseUploadQueueTest, ProgressIsPublishedInStepsOfFivePercentAndOnReachingTheEnd) {
    h.queue()->enqueue("case-1", QueueHarness::photos(1));
    h.idle();
    const std::size_t before = h.published.size();
    for (int i = 1; i <= 1000; ++i) h.gallery->transfers[0]->progress(i / 1000.0);
    h.idle();
    const std::size_t updates = h.published.size() - before;
    EXPECT_GE(updates, 20u);
    EXPECT_LE(updates, 21u);
    EXPECT_DOUBLE_EQ(h.item("case-1", 0).progress, 1.0);
    // A late report after the transfer ended changes nothing.
    FakeGallery::succeed(h.gallery->transfers[0]);
    h.idle();
    const std::size_t settledAt = h.published.size();
    h.gallery->transfers[0]->progress(0.5);
    h.idle();
    EXPECT_EQ(h.published.size(), settledAt);
}

TEST_F(CaseUploadQueueTest, SettlingReportsOnceInvalidatesEachTimeAndAnnouncesUnwatchedFailures) {
    h.queue()->enqueue("case-1", QueueHarness::photos(4), {"space-1", "space-2"}, QueueHarness::files(4));
    h.idle();
    FakeGallery::succeed(h.gallery->transfers[0]);
    FakeGallery::succeed(h.gallery->transfers[1]);
    FakeGallery::succeed(h.gallery->transfers[2]);
    h.idle();
    FakeGallery::fail(h.gallery->transfers[3]);
    h.idle();
    h.loop.advance(std::chrono::milliseconds(2500));
    FakeGallery::fail(h.gallery->transfers[4]);
    h.idle();
    ASSERT_EQ(h.settled->size(), 1u);
    EXPECT_EQ((*h.settled)[0].failed, 1);
    EXPECT_EQ((*h.settled)[0].photos, 4);
    EXPECT_EQ((*h.settled)[0].durationMs, 2500);
    EXPECT_EQ(h.host->count("invalidate space-1 space-2"), 1u);
    EXPECT_EQ(h.notices->shown, (std::vector<std::pair<std::string, int>>{{"case-1", 1}}));
    // Settled with a failure: the record stays for a later run.
    EXPECT_EQ(h.store->count("clear"), 0u);
    EXPECT_TRUE(caseUploadsInFlight(h.state(), "case-1"));

    // A card on screen speaks for the case; the retry settles again.
    h.queue()->watch("case-1");
    h.queue()->retryAllFailed("case-1");
    h.idle();
    ASSERT_EQ(h.gallery->transfers.size(), 6u);
    EXPECT_EQ(h.item("case-1", 3).status, Status::uploading);
    EXPECT_NE(h.gallery->transfers[5]->photo.id, h.gallery->transfers[4]->photo.id);
    FakeGallery::succeed(h.gallery->transfers[5]);
    h.idle();
    EXPECT_EQ(h.settled->size(), 1u);
    EXPECT_EQ(h.host->count("invalidate space-1 space-2"), 2u);
    EXPECT_EQ(h.notices->shown.size(), 1u);
    EXPECT_EQ(h.store->log.back(), "clear member-1 case-1");
    EXPECT_FALSE(caseUploadsInFlight(h.state(), "case-1"));
    h.queue()->dismiss("case-1");
    EXPECT_TRUE(h.state().empty());
}

TEST_F(CaseUploadQueueTest, DismissLeavesABatchWithAFailureAndRemovingTheLastFailureDropsTheRecordQuietly) {
    h.queue()->enqueue("case-1", QueueHarness::photos(2), {"space-1"}, QueueHarness::files(2));
    h.idle();
    FakeGallery::succeed(h.gallery->transfers[0]);
    h.gallery->transfers[1]->answer.setValue(PhotoUploadOutcome{.tooLarge = true});
    h.idle();
    h.queue()->dismiss("case-1");
    ASSERT_EQ(h.batch("case-1").items.size(), 2u);
    h.queue()->removeFailed("case-1", "p0");  // done, not failed: stays
    EXPECT_EQ(h.batch("case-1").items.size(), 2u);
    const auto invalidations = h.host->count("invalidate");
    h.queue()->removeFailed("case-1", "p1");
    h.idle();
    EXPECT_EQ(h.batch("case-1").items.size(), 1u);
    EXPECT_EQ(h.host->log.back(), "replace case-1 p1 none");
    EXPECT_EQ(h.store->log.back(), "clear member-1 case-1");
    EXPECT_EQ(h.host->count("invalidate"), invalidations);
    EXPECT_EQ(h.settled->size(), 1u);
}

TEST_F(CaseUploadQueueTest, QueuedPhotosArePreparedWhileTheTransfersRunAndThenSentAsTheyAre) {
    using quorvane::testing::readExif;
    // Four upright phone photos (the last three wait their turn) and a PNG,
    // which the upload itself prepares.
    const auto phone = quorvane::testing::withPhoneMetadata(quorvane::testing::splitJpeg(64, 32), 1);
    const auto png = quorvane::testing::withPngMetadata(quorvane::testing::splitPng(16, 8));
    std::vector<PhotoModel> photos = QueueHarness::photos(5);
    for (int i = 0; i < 5; ++i) photos[static_cast<std::size_t>(i)].body = i == 4 ? png : phone;
    h.queue()->enqueue("case-1", std::move(photos));
    h.idle();
    ASSERT_EQ(h.gallery->open().size(), 3u);
    // The transfers running got the bytes as they were given.
    for (const auto& t : h.gallery->transfers) EXPECT_EQ(t->photo.body, phone);
    for (const char* id : {"p0", "p1", "p2"}) EXPECT_EQ(*h.queue()->photoBytes("case-1", id), phone) << id;
    const auto ready = h.queue()->photoBytes("case-1", "p3");
    ASSERT_TRUE(ready);
    EXPECT_TRUE(readExif(phone).gps);
    EXPECT_FALSE(readExif(*ready).any) << "prepared while the others were sent";
    EXPECT_EQ(*ready, platform::image::sanitizeForUpload(phone).bytes);
    EXPECT_EQ(*h.queue()->photoBytes("case-1", "p4"), png);

    // Its turn sends the prepared bytes themselves, and so does its second attempt.
    FakeGallery::succeed(h.gallery->transfers[0]);
    h.idle();
    ASSERT_EQ(h.gallery->transfers.size(), 4u);
    EXPECT_EQ(h.gallery->transfers[3]->photo.id, "p3");
    EXPECT_EQ(h.gallery->transfers[3]->options.sharedBody, ready);
    FakeGallery::fail(h.gallery->transfers[3]);
    h.idle();
    h.loop.advance(std::chrono::seconds(2));
    ASSERT_EQ(h.gallery->transfers.size(), 5u);
    EXPECT_EQ(h.gallery->transfers[4]->options.sharedBody, ready);
    FakeGallery::succeed(h.gallery->transfers[1]);
    h.idle();
    ASSERT_EQ(h.gallery->transfers.size(), 6u);
    EXPECT_EQ(h.gallery->transfers[5]->photo.body, png);
}

TEST_F(CaseUploadQueueTest, PublishedItemsCarryNoBytesWhichTheQueueKeepsUntilThePhotoIsUploadedOrRemoved) {
    const std::vector<std::uint8_t> bytes{1, 2, 3};
    h.queue()->enqueue("case-1", QueueHarness::photos(2), {"space-1"});
    h.idle();
    auto noBytesPublished = [&] {
        // Held: the batches live in the state, not in a temporary.
        const auto state = h.state();
        for (const auto& b : state.batches())
            for (const auto& i : b.items) EXPECT_FALSE(i.photo.hasImageBytes()) << i.localId;
    };
    noBytesPublished();
    ASSERT_EQ(h.gallery->transfers.size(), 2u);
    for (const auto& t : h.gallery->transfers) EXPECT_EQ(t->photo.body, bytes) << "every attempt sends the photo";
    ASSERT_TRUE(h.queue()->photoBytes("case-1", "p0"));
    EXPECT_EQ(*h.queue()->photoBytes("case-1", "p0"), bytes);
    EXPECT_FALSE(h.queue()->photoBytes("case-2", "p0"));

    // Both attempts of p0 fail: its bytes stay for the member's retry.
    FakeGallery::fail(h.gallery->transfers[0]);
    h.idle();
    h.loop.advance(std::chrono::seconds(2));
    ASSERT_EQ(h.gallery->transfers.size(), 3u);
    EXPECT_EQ(h.gallery->transfers[2]->photo.body, bytes);
    FakeGallery::fail(h.gallery->transfers[2]);
    h.idle();
    ASSERT_EQ(h.item("case-1", 0).status, Status::failed);
    EXPECT_TRUE(h.queue()->photoBytes("case-1", "p0"));
    h.queue()->retry("case-1", "p0");
    h.idle();
    ASSERT_EQ(h.gallery->transfers.size(), 4u);
    EXPECT_EQ(h.gallery->transfers[3]->photo.body, bytes);
    FakeGallery::succeed(h.gallery->transfers[3]);
    h.idle();
    EXPECT_EQ(h.item("case-1", 0).status, Status::done);
    EXPECT_FALSE(h.queue()->photoBytes("case-1", "p0"));

    // p1 is refused for good and removed: its bytes go with it.
    h.gallery->transfers[1]->answer.setValue(PhotoUploadOutcome{.tooLarge = true});
    h.idle();
    EXPECT_TRUE(h.queue()->photoBytes("case-1", "p1"));
    h.queue()->removeFailed("case-1", "p1");
    EXPECT_FALSE(h.queue()->photoBytes("case-1", "p1"));
    noBytesPublished();
}

TEST_F(CaseUploadQueueTest, LocalFilesOfAnotherLengthKeepNoRecordButUploadAll) {
    h.queue()->enqueue("case-1", QueueHarness::photos(2), {}, QueueHarness::files(1));
    h.idle();
    EXPECT_EQ(h.gallery->transfers.size(), 2u);
    EXPECT_EQ(h.store->count("save"), 0u);
}

TEST_F(CaseUploadQueueTest, TheRecordHoldsPathsNamesStagesAndCaptionsAndItsWritesKeepTheirOrder) {
    h.store->holdSaves = true;
    auto photos = QueueHarness::photos(3);
    photos[0].isPrimary = false;
    photos[2].isPrimary = true;
    photos[1].caption = "Ask Dr Lee";
    h.queue()->enqueue("case-1", photos, {}, QueueHarness::files(3));
    h.idle();
    ASSERT_EQ(h.store->count("save"), 1u);
    const CaseUploadRecord first = h.store->records.at("member-1/case-1");
    EXPECT_EQ(first.photos[0].path, "/device/photos/IMG_0.jpg");
    EXPECT_EQ(first.photos[0].name, "IMG_0.jpg");
    EXPECT_EQ(first.photos[0].stage, "pre_op");
    EXPECT_EQ(first.primaryIndex, 2);
    EXPECT_EQ(first.cdtCode, "D2740");
    EXPECT_EQ(h.store->log.front(), "purge");
    // Two caption refusals while the first write still runs: each waits its turn.
    h.gallery->transfers[1]->answer.setValue(refusedWith("caption"));
    h.gallery->transfers[0]->answer.setValue(refusedWith("caption"));
    h.idle();
    EXPECT_EQ(h.store->count("save"), 1u);
    h.store->heldSaves[0].setValue(true);
    h.idle();
    ASSERT_EQ(h.store->count("save"), 2u);
    h.store->heldSaves[1].setValue(true);
    h.idle();
    ASSERT_EQ(h.store->count("save"), 3u);
    h.store->heldSaves[2].setValue(true);
    h.idle();
    EXPECT_EQ(h.store->log, (std::vector<std::string>{"purge", "save member-1 case-1 caption 0|Ask Dr Lee|caption 2",
                                                      "save member-1 case-1 caption 0|-|caption 2",
                                                      "save member-1 case-1 -|-|caption 2"}));
    EXPECT_EQ(h.store->records.at("member-1/case-1").savedAt, first.savedAt);
}

TEST_F(CaseUploadQueueTest, NoRecordWithoutASignedInMember) {
    QueueHarness anonymous("");
    anonymous.queue()->enqueue("case-1", QueueHarness::photos(1), {}, QueueHarness::files(1));
    anonymous.idle();
    EXPECT_EQ(anonymous.gallery->transfers.size(), 1u);
    EXPECT_TRUE(anonymous.store->log.empty());
}

TEST_F(CaseUploadQueueTest, SigningOutCancelsTransfersAndNothingChangesAfterwards) {
    h.store->holdSaves = true;
    h.queue()->enqueue("case-1", QueueHarness::photos(4), {}, QueueHarness::files(4));
    h.idle();
    auto old = h.queue();
    // A caption refusal queues a record write behind the held first one.
    h.gallery->transfers[0]->answer.setValue(refusedWith("caption"));
    h.idle();
    ASSERT_EQ(h.store->count("save"), 1u);
    const std::size_t published = h.published.size();
    const std::size_t sent = h.gallery->transfers.size();

    quorvane::resetSessionScopedProviders(*h.container);
    for (const auto& t : h.gallery->transfers)
        if (!t->answer.future().isReady()) {
            EXPECT_EQ(t->cancelReason, std::string(CaseUploadQueue::kDisposedReason));
        }
    // The photo service answers late; the held write finishes after the purge.
    for (const auto& t : h.gallery->open()) FakeGallery::succeed(t);
    h.store->purgeForUser("member-1").ignore();
    h.store->heldSaves[0].setValue(true);
    h.idle();
    h.loop.advance(std::chrono::seconds(10));
    EXPECT_TRUE(old->disposed() || old->state().empty());
    EXPECT_EQ(h.gallery->transfers.size(), sent);
    EXPECT_EQ(h.store->count("save"), 1u);
    EXPECT_TRUE(h.store->records.empty());
    EXPECT_EQ(h.host->count("replace"), 0u);
    EXPECT_TRUE(h.settled->empty());
    // The next reader gets a fresh, empty queue.
    EXPECT_TRUE(h.state().empty());
    for (std::size_t i = published; i < h.published.size(); ++i) EXPECT_TRUE(h.published[i].empty());
}

// ---------------------------------------------------------------------------
// Resume after a restart.

class CaseUploadResumeTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("case-upload-resume-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const auto path = dir / name;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }
    CaseUploadRecord record(const std::vector<std::string>& paths) {
        CaseUploadRecord r;
        r.caseId = "case-9";
        r.primaryIndex = 1;
        r.cdtCode = "D3310";
        r.toothNumber = "14";
        for (std::size_t i = 0; i < paths.size(); ++i) {
            CaseDraftPhoto p;
            p.path = paths[i];
            p.name = std::filesystem::path(paths[i]).filename().string();
            p.mimeType = "image/jpeg";
            p.stage = "post_op";
            p.caption = "view " + std::to_string(i);
            r.photos.push_back(p);
        }
        return r;
    }
    std::filesystem::path dir;
};

TEST_F(CaseUploadResumeTest, CountsUnreadableFilesAndSendsTheOthersPreparedWithoutMetadata) {
    QueueHarness h;
    const auto phone = quorvane::testing::withPhoneMetadata(quorvane::testing::splitJpeg(64, 32), 6);
    ASSERT_TRUE(quorvane::testing::readExif(phone).gps);
    const std::string kept = write("IMG_1.jpg", phone);
    const std::string empty = write("IMG_2.jpg", {});
    const auto r = record({dir / "IMG_0.jpg", kept, empty, dir / "IMG_3.jpg"});
    auto resumed = h.queue()->resumeFromRecord({1, 2, 3, 7, -1}, r, "member-1");
    h.idle();
    ASSERT_TRUE(resumed.isReady());
    EXPECT_EQ(resumed.get(), 2);
    ASSERT_EQ(h.gallery->transfers.size(), 1u);
    const PhotoModel& sent = h.gallery->transfers[0]->photo;
    ASSERT_TRUE(sent.body);
    const auto exif = quorvane::testing::readExif(*sent.body);
    EXPECT_FALSE(exif.any);
    EXPECT_FALSE(quorvane::testing::contains(*sent.body, "http://ns.adobe.com/xap/1.0/"));
    EXPECT_FALSE(quorvane::testing::contains(*sent.body, "Photoshop 3.0"));
    EXPECT_EQ(sent.parentId, "case-9");
    EXPECT_EQ(sent.name, "photo_2.jpg");
    EXPECT_EQ(sent.localOriginalName, "IMG_1.jpg");
    EXPECT_TRUE(sent.isPrimary);
    EXPECT_EQ(sent.displayOrder, 1);
    EXPECT_EQ(sent.cdtCode, "D3310");
    EXPECT_EQ(sent.toothNumber, "14");
    EXPECT_EQ(sent.procedureStage, "post_op");
    EXPECT_EQ(sent.caption, "view 1");
    EXPECT_TRUE(quorvane::isUuidText(sent.id));
    // No new record is written for a resumed batch; once all is up, it goes,
    // and the case is loaded into the posts on screen.
    EXPECT_EQ(h.store->count("save"), 0u);
    FakeGallery::succeed(h.gallery->transfers[0]);
    h.idle();
    EXPECT_EQ(h.store->log.back(), "clear member-1 case-9");
    EXPECT_EQ(h.host->count("refresh case-9"), 1u);
}

TEST_F(CaseUploadResumeTest, WithEveryFileGoneNothingIsEnqueuedAndTheRecordIsDeleted) {
    QueueHarness h;
    const auto r = record({dir / "a.jpg", dir / "b.jpg", dir / "c.jpg"});
    auto resumed = h.queue()->resumeFromRecord({0, 2, 5}, r, "member-1");
    h.idle();
    ASSERT_TRUE(resumed.isReady());
    EXPECT_EQ(resumed.get(), 2);
    EXPECT_TRUE(h.state().empty());
    EXPECT_TRUE(h.gallery->transfers.empty());
    EXPECT_EQ(h.store->log, (std::vector<std::string>{"clear member-1 case-9"}));
}

TEST(CaseUploadBatchTest, DerivedValuesAndTheInFlightSelector) {
    auto item = [](Status s, double progress = 0.0, bool retryable = true) {
        CasePhotoUpload i;
        i.status = s;
        i.progress = progress;
        i.retryable = retryable;
        return i;
    };
    CaseUploadBatch empty{"c", {}, {}};
    EXPECT_TRUE(empty.settled());
    EXPECT_FALSE(empty.allDone());
    EXPECT_DOUBLE_EQ(empty.progress(), 1.0);
    CaseUploadBatch b{"c", {item(Status::done), item(Status::uploading, 0.5), item(Status::queued),
                            item(Status::failed, 0.7, false)}, {}};
    EXPECT_FALSE(b.settled());
    EXPECT_EQ(b.failed(), 1);
    EXPECT_EQ(b.done(), 1);
    EXPECT_EQ(b.retryableFailed(), 0);
    EXPECT_DOUBLE_EQ(b.progress(), 1.5 / 4);
    CaseUploadBatches map;
    EXPECT_FALSE(caseUploadsInFlight(map, "c"));
    map = map.with(b);
    EXPECT_TRUE(caseUploadsInFlight(map, "c"));
    map = map.with(CaseUploadBatch{"c", {item(Status::done)}, {}});
    EXPECT_FALSE(caseUploadsInFlight(map, "c"));
    map = map.with(CaseUploadBatch{"c", {item(Status::failed)}, {}});
    EXPECT_TRUE(caseUploadsInFlight(map, "c"));
    // A replaced batch keeps its place; a new case is appended.
    map = map.with(CaseUploadBatch{"d", {item(Status::queued)}, {}});
    map = map.with(CaseUploadBatch{"c", {item(Status::queued)}, {}});
    EXPECT_EQ(map.batches()[0].caseId, "c");
    EXPECT_EQ(map.batches()[1].caseId, "d");
    const CasePhotoUpload cleared =
        item(Status::failed, 0, false).copyWith({.refusal = std::string("x"), .captionRefused = true, .clearRefusal = true});
    EXPECT_FALSE(cleared.refusal);
    EXPECT_FALSE(cleared.captionRefused);
    EXPECT_TRUE(cleared.retryable);
}

}  // namespace
