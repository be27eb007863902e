// The CE capture's controller against a fake vault on the test loop: the
// hundred-file cap, three sequences at most, duplicates by bytes and by
// reading, the look reasons and ticks, retries, removals, disposal and
// saving; the queue; the duplicate key and the year groups.
#include "app/views/settings/credentials/bulk/ce_bulk_controller.h"
#include "app/views/settings/credentials/bulk/ce_review_texts.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>

#include "app/repositories/credentials/credential_vault_api.h"
#include "platform/async/test_event_loop.h"
#include "tests/app/views/settings/credentials/bulk/ce_fake_vault.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;
using cetest::FakeVault;
using cetest::fileNamed;
using cetest::kToday;

class CeBulkControllerTest : public ::testing::Test {
protected:
    std::shared_ptr<CeBulkController> make() {
        auto c = CeBulkController::create(fake.vault(), "home",
                                          [this](const std::string& name, const Json& p) { events.push_back({name, p}); },
                                          [] { return kToday; });
        c->addListener([this] { ++notices; });
        return c;
    }
    std::vector<CeCaptureFile> files(std::initializer_list<std::string> names) {
        std::vector<CeCaptureFile> out;
        for (const auto& n : names) out.push_back(fileNamed(n));
        return out;
    }
    CeBulkItemPtr named(CeBulkController& c, const std::string& name) {
        for (const auto& i : c.items())
            if (i->file.name == name) return i;
        ADD_FAILURE() << "no item " << name;
        return nullptr;
    }

    platform::TestEventLoop loop;
    FakeVault fake;
    std::vector<std::pair<std::string, Json>> events;
    int notices = 0;
};

TEST_F(CeBulkControllerTest, AHundredFilesAtMost) {
    auto c = make();
    std::vector<CeCaptureFile> many;
    for (int i = 0; i < 120; ++i) many.push_back(fileNamed("ce-" + std::to_string(i) + ".pdf"));
    EXPECT_EQ(c->addFiles(many, "file"), 100u);
    EXPECT_EQ(c->addFiles(files({"late.pdf"}), "file"), 0u);
    loop.runUntilIdle();
    EXPECT_EQ(c->items().size(), 100u);
    EXPECT_EQ(c->items().front()->id, 0);
    EXPECT_EQ(c->items().back()->id, 99);
    EXPECT_EQ(fake.uploads.size(), 100u);
}

TEST_F(CeBulkControllerTest, NeverMoreThanThreeSequencesInFlight) {
    fake.hold = true;
    auto c = make();
    std::vector<CeCaptureFile> ten;
    for (int i = 0; i < 10; ++i) ten.push_back(fileNamed("ce-" + std::to_string(i) + ".pdf"));
    c->addFiles(ten, "file");
    loop.runUntilIdle();
    EXPECT_EQ(c->queue().running(), 3u);
    EXPECT_EQ(c->queue().waiting(), 7u);
    EXPECT_EQ(c->readingCount(), 10);
    while (!fake.held.empty()) {
        EXPECT_LE(fake.inFlight, 3u);
        fake.releaseOne();
        loop.runUntilIdle();
    }
    EXPECT_EQ(fake.mostInFlight, 3u);
    EXPECT_EQ(c->doneCount(), 10);
    // Reads and saves share the limit.
    c->saveAll().ignore();
    loop.runUntilIdle();
    EXPECT_EQ(c->queue().running(), 3u);
    while (!fake.held.empty()) {
        EXPECT_LE(fake.inFlight, 3u);
        fake.releaseOne();
        loop.runUntilIdle();
    }
    EXPECT_EQ(fake.confirms.size(), 10u);
}

TEST_F(CeBulkControllerTest, DuplicatesByBytesByReadingAndByTheConfirmedLedger) {
    fake.readings["a.pdf"].title = "Implant complications";
    fake.readings["b.pdf"].title = "  IMPLANT   complications ";
    fake.readings["c.pdf"].title = "Radiation safety";
    fake.readings["d.pdf"].title = "Opioid prescribing";
    CeEntry confirmed;
    confirmed.title = "Radiation Safety";
    confirmed.completedOn = "2026-03-02";
    confirmed.hours = 2;
    CeEntry draft = confirmed;
    draft.title = "Opioid prescribing";
    draft.confirmed = false;
    fake.ledger.entries = {confirmed, draft};
    auto c = make();
    c->addFiles(files({"a.pdf", "a.pdf", "b.pdf", "c.pdf", "d.pdf"}), "file");
    loop.runUntilIdle();
    ASSERT_EQ(c->items().size(), 5u);
    const auto& items = c->items();
    EXPECT_FALSE(items[0]->duplicate);
    EXPECT_TRUE(items[1]->duplicate) << "the same bytes";
    EXPECT_FALSE(items[1]->checked);
    EXPECT_TRUE(items[2]->duplicate) << "the same title, date and hours as the first";
    EXPECT_TRUE(items[3]->duplicate) << "a confirmed ledger entry";
    EXPECT_FALSE(items[4]->duplicate) << "a draft in the ledger is no entry yet";
    EXPECT_TRUE(items[4]->checked);
    EXPECT_EQ(fake.ledgerReads, 1);
    EXPECT_EQ(c->duplicateRows().size(), 3u);
    c->remove(items[0]);
    EXPECT_FALSE(c->items()[0]->duplicate) << "the copy stands alone once the first goes";
}

TEST_F(CeBulkControllerTest, LookReasonsAndTheTicksTheyLeave) {
    struct Case {
        const char* name;
        FakeVault::Reading reading;
        const char* reason;  // "" for none
        bool checked;
    };
    FakeVault::Reading low;
    low.confidence = 0.79;
    FakeVault::Reading high;
    high.confidence = 0.8;
    FakeVault::Reading undated;
    undated.date = std::nullopt;
    FakeVault::Reading future;
    future.date = "2026-05-11";
    FakeVault::Reading today;
    today.date = "2026-05-10";
    FakeVault::Reading noHours;
    noHours.hours = 0;
    FakeVault::Reading badDate;
    badDate.date = "2026-02-30";
    FakeVault::Reading noConfidence;
    noConfidence.confidence = std::nullopt;
    const Case cases[] = {
        {"low.pdf", low, "Low confidence", false},       {"high.pdf", high, "", true},
        {"undated.pdf", undated, "Date missing", false}, {"future.pdf", future, "Date is in the future", false},
        {"today.pdf", today, "", true},                  {"nohours.pdf", noHours, "Hours missing", false},
        {"baddate.pdf", badDate, "Date missing", false}, {"none.pdf", noConfidence, "Low confidence", false},
    };
    for (const auto& c : cases) {
        fake.readings[c.name] = c.reading;
        fake.readings[c.name].title = std::string("Course ") + c.name;
    }
    auto c = make();
    for (const auto& k : cases) c->addFiles(files({k.name}), "file");
    loop.runUntilIdle();
    for (const auto& k : cases) {
        const auto item = named(*c, k.name);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->lookReason(kToday).value_or(""), k.reason) << k.name;
        EXPECT_EQ(item->checked, k.checked) << k.name;
    }
    EXPECT_EQ(c->readyRows().size(), 2u);
    EXPECT_EQ(c->needsLookRows().size(), 6u);
    // The high band is at 0.8.
    int high80 = 0;
    for (const auto& [name, p] : events)
        if (name == "certificate_extracted" && p.value("confidence_band", "") == "high") ++high80;
    EXPECT_EQ(high80, 6);
    EXPECT_EQ(events.front().second.value("source", ""), "home");
}

TEST_F(CeBulkControllerTest, AHandTickSurvivesReadsAndAnEditHandsItBack) {
    fake.hold = true;
    auto c = make();
    c->addFiles(files({"a.pdf", "b.pdf"}), "file");
    const auto a = named(*c, "a.pdf");
    fake.releaseUntil(loop, [&] { return a->status == CeBulkStatus::ready; });
    ASSERT_TRUE(a->checked);
    ASSERT_NE(named(*c, "b.pdf")->status, CeBulkStatus::ready);
    c->setChecked(a, false);
    while (!fake.held.empty()) {
        fake.releaseOne();
        loop.runUntilIdle();
    }
    EXPECT_FALSE(a->checked) << "b's reading left the hand tick alone";
    c->edit(a, {.hoursText = std::string("1.50")});
    EXPECT_TRUE(a->checked) << "the edit handed the tick back to the rule";
    EXPECT_EQ(a->body().value("hours", 0.0), 1.5);

    // An edit makes an uncertain reading that is complete count as looked at.
    fake.hold = false;
    fake.readings["unsure.pdf"].confidence = 0.5;
    fake.readings["unsure.pdf"].title = "Sleep apnea";
    c->addFiles(files({"unsure.pdf"}), "file");
    loop.runUntilIdle();
    const auto unsure = named(*c, "unsure.pdf");
    EXPECT_FALSE(unsure->checked);
    c->edit(unsure, {.provider = std::string("ADA CERP")});
    EXPECT_TRUE(unsure->checked);
    EXPECT_FALSE(unsure->needsLook(kToday));
}

TEST_F(CeBulkControllerTest, ARetrySkipsTheUploadAndOversizeFailsWithoutARequest) {
    fake.refusedReads.insert("a.pdf");
    auto c = make();
    c->addFiles({fileNamed("a.pdf"), fileNamed("big.pdf", CeBulkController::kMaxBytes + 1),
                 fileNamed("edge.pdf", CeBulkController::kMaxBytes)},
                "file");
    loop.runUntilIdle();
    const auto a = named(*c, "a.pdf");
    EXPECT_EQ(a->status, CeBulkStatus::failed);
    EXPECT_EQ(a->error, "We could not read that certificate.");
    EXPECT_TRUE(a->documentId);
    EXPECT_FALSE(a->file.bytes) << "the bytes go once the document is stored";
    const auto big = named(*c, "big.pdf");
    EXPECT_EQ(big->status, CeBulkStatus::failed);
    EXPECT_EQ(big->error, CeBulkController::kTooLarge);
    EXPECT_EQ(c->failedCount(), 2);
    EXPECT_EQ(fake.uploads, (std::vector<std::string>{"a.pdf", "edge.pdf"}));
    EXPECT_EQ(fake.uploadTitles.front(), "CE certificate");
    c->retry(a);
    loop.runUntilIdle();
    EXPECT_EQ(a->status, CeBulkStatus::ready);
    EXPECT_EQ(fake.uploads.size(), 2u) << "no second upload";
    EXPECT_EQ(fake.extracts.size(), 3u);
}

TEST_F(CeBulkControllerTest, ARemovedOrAbandonedReadDeletesItsDraft) {
    fake.hold = true;
    auto c = make();
    c->addFiles(files({"a.pdf", "b.pdf", "c.pdf", "d.pdf", "e.pdf"}), "file");
    // a's reading asked for, then a removed before it answers.
    fake.releaseUntil(loop, [&] { return !fake.extracts.empty(); });
    ASSERT_EQ(fake.extracts.front(), "doc:a.pdf");
    c->remove(named(*c, "a.pdf"));
    EXPECT_TRUE(fake.removed.empty()) << "no draft yet";
    fake.releaseUntil(loop, [&] { return !fake.removed.empty(); });
    EXPECT_EQ(fake.removed, (std::vector<std::string>{"entry:a.pdf"}));

    // Disposed with b's and c's readings asked for and e still waiting:
    // their drafts go when they arrive, and e asks nothing.
    ASSERT_TRUE(std::find(fake.extracts.begin(), fake.extracts.end(), "doc:b.pdf") != fake.extracts.end());
    ASSERT_TRUE(std::find(fake.extracts.begin(), fake.extracts.end(), "doc:c.pdf") != fake.extracts.end());
    ASSERT_EQ(std::count(fake.uploads.begin(), fake.uploads.end(), "e.pdf"), 0);
    c->dispose();
    const int noticesBefore = notices;
    fake.releaseUntil(loop, [] { return false; });
    for (const char* draft : {"entry:b.pdf", "entry:c.pdf"})
        EXPECT_NE(std::find(fake.removed.begin(), fake.removed.end(), draft), fake.removed.end()) << draft;
    EXPECT_EQ(std::count(fake.uploads.begin(), fake.uploads.end(), "e.pdf"), 0) << "a queued read asks nothing";
    EXPECT_TRUE(c->items().size() == 4u);
    EXPECT_EQ(notices, noticesBefore) << "no notice after dispose";
}

TEST_F(CeBulkControllerTest, SaveAllSavesAndCountsTheOthersWhenOneFails) {
    fake.readings["a.pdf"].title = "Implant complications";
    fake.readings["b.pdf"].title = "Radiation safety";
    fake.readings["c.pdf"].title = "Opioid prescribing";
    fake.refusedSaves.insert("entry:b.pdf");
    auto c = make();
    c->addFiles(files({"a.pdf", "b.pdf", "c.pdf"}), "photo");
    loop.runUntilIdle();
    ASSERT_EQ(c->toSave().size(), 3u);
    auto saving = c->saveAll();
    loop.runUntilIdle();
    ASSERT_TRUE(saving.isReady());
    EXPECT_EQ(saving.get(), 2);
    EXPECT_EQ(c->savedCount(), 2);
    const auto b = named(*c, "b.pdf");
    EXPECT_EQ(b->save, CeBulkSave::failed);
    EXPECT_EQ(b->saveError, "Hours are out of range.");
    EXPECT_TRUE(b->checked) << "still ticked for the next try";
    EXPECT_EQ(named(*c, "a.pdf")->save, CeBulkSave::saved);
    EXPECT_FALSE(named(*c, "a.pdf")->checked);
    EXPECT_FALSE(c->allSaved());
    const Json& body = fake.updates.front().second;
    EXPECT_EQ(body.value("title", ""), "Implant complications");
    EXPECT_EQ(body.value("completed_on", ""), "2026-03-02");
    EXPECT_EQ(body.value("document_id", ""), "doc:a.pdf");
    EXPECT_TRUE(body["provider"].is_null());
    int added = 0;
    for (const auto& [name, p] : events)
        if (name == "certificate_added") {
            ++added;
            EXPECT_EQ(p.value("method", ""), "photo");
        }
    EXPECT_EQ(added, 2);
    // Discarding leaves the saved drafts alone and deletes the failed one.
    c->discardUnsaved();
    EXPECT_EQ(fake.removed, (std::vector<std::string>{"entry:b.pdf"}));
}

TEST_F(CeBulkControllerTest, TheSummaryLineWhileReadingAndAfter) {
    fake.hold = true;
    fake.readings["a.pdf"].title = "Implant complications";
    fake.readings["b.pdf"].title = "Implant complications";
    fake.readings["c.pdf"].confidence = 0.5;
    fake.readings["c.pdf"].title = "Sleep apnea";
    fake.readings["d.pdf"].confidence = 0.5;
    fake.readings["d.pdf"].title = "Radiation safety";
    fake.refusedReads.insert("e.pdf");
    auto c = make();
    c->addFiles(files({"a.pdf"}), "file");
    EXPECT_EQ(ceBulkSummaryLine(*c), "Reading 1 certificate... 0 done");
    c->addFiles(files({"b.pdf", "c.pdf", "d.pdf", "e.pdf", "f.pdf"}), "file");
    fake.releaseUntil(loop, [&] { return c->doneCount() == 2; });
    EXPECT_EQ(ceBulkSummaryLine(*c), "Reading 6 certificates... 2 done");
    fake.releaseUntil(loop, [] { return false; });
    EXPECT_EQ(ceBulkSummaryLine(*c), "2 ready \u00b7 2 need a look \u00b7 1 duplicate \u00b7 1 failed");
    EXPECT_EQ(ceBulkStatusLabel(*named(*c, "b.pdf"), kToday), "Duplicate");
    EXPECT_EQ(ceBulkStatusLabel(*named(*c, "c.pdf"), kToday), "Needs a look");
    EXPECT_EQ(ceBulkStatusLabel(*named(*c, "e.pdf"), kToday), "Failed");
    EXPECT_EQ(ceBulkStatusLabel(*named(*c, "f.pdf"), kToday), "Ready");
    c->remove(named(*c, "d.pdf"));
    c->remove(named(*c, "b.pdf"));
    EXPECT_EQ(ceBulkSummaryLine(*c), "2 ready \u00b7 1 needs a look \u00b7 1 failed");
}

TEST(CeReviewTextsTest, StatusGroupHeadersAndThePartialSaveReport) {
    CeBulkItem item;
    const std::pair<CeBulkSave, const char*> saves[] = {
        {CeBulkSave::saved, "Saved"}, {CeBulkSave::saving, "Saving"}, {CeBulkSave::failed, "Not saved"}};
    for (const auto& [save, label] : saves) {
        item.save = save;
        EXPECT_EQ(ceBulkStatusLabel(item, kToday), label);
    }
    item.save = CeBulkSave::none;
    item.status = CeBulkStatus::queued;
    EXPECT_EQ(ceBulkStatusLabel(item, kToday), "Reading");
    CeBulkYearGroup undated;
    EXPECT_EQ(ceBulkGroupHeader(undated), "Needs a date");
    CeBulkYearGroup year;
    year.year = 2026;
    year.hours = 4.5;
    EXPECT_EQ(ceBulkGroupHeader(year), "2026 \u00b7 4.5 h");
    year.hours = 12;
    EXPECT_EQ(ceBulkGroupHeader(year), "2026 \u00b7 12 h");
    EXPECT_EQ(ceBulkSaveReport(3, 1), "Saved 3. 1 did not save.");
    EXPECT_EQ(ceBulkSaveReport(0, 2), "2 did not save.");
    EXPECT_EQ(ceBulkSaveReport(4, 0), std::nullopt);
}

TEST(CeTaskQueueTest, RunsThreeAtATimeInOrderAndPassesOutcomesOn) {
    platform::TestEventLoop loop;
    CeTaskQueue queue(3);
    std::vector<platform::Promise<int>> gates(5);
    std::vector<int> started;
    std::vector<platform::Future<int>> results;
    for (int i = 0; i < 5; ++i)
        results.push_back(queue.add<int>([&, i] {
            started.push_back(i);
            return gates[static_cast<std::size_t>(i)].future();
        }));
    EXPECT_EQ(started, (std::vector<int>{0, 1, 2}));
    gates[1].setException(std::runtime_error("refused"));
    loop.runUntilIdle();
    EXPECT_EQ(started, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_TRUE(results[1].hasError());
    gates[0].setValue(7);
    loop.runUntilIdle();
    EXPECT_EQ(results[0].get(), 7);
    EXPECT_EQ(started.size(), 5u);
    EXPECT_EQ(queue.running(), 3u);
}

TEST(CeDupKeyTest, TitleDateAndHoursInOneForm) {
    struct Case {
        std::string title;
        std::optional<std::string> date;
        std::optional<double> hours;
        const char* key;
    };
    const Case cases[] = {
        {"  Implant   Complications\t", std::string("2026-03-02"), 2.0, "implant complications|2026-03-02|2.0"},
        {"Implant complications", std::string("2026-03-02"), 1.5, "implant complications|2026-03-02|1.5"},
        {"CPR", std::nullopt, std::nullopt, "cpr||0.0"},
        {"CPR", std::nullopt, 0.1, "cpr||0.1"},
        {"CPR", std::nullopt, 1e21, "cpr||1.0e+21"},
        {"", std::string("2026-01-01"), 12.25, "|2026-01-01|12.25"},
    };
    for (const auto& c : cases) EXPECT_EQ(dupKeyFor(c.title, c.date, c.hours), c.key) << c.title;
}

TEST(CeBulkGroupsTest, UndatedFirstThenYearsNewestFirstAndThePendingApart) {
    auto item = [](int id, CeBulkStatus status, std::optional<std::string> date, const char* hours) {
        auto i = std::make_shared<CeBulkItem>();
        i->id = id;
        i->status = status;
        i->completedOn = std::move(date);
        i->hoursText = hours;
        return i;
    };
    const std::vector<CeBulkItemPtr> items = {
        item(0, CeBulkStatus::ready, "2025-04-01", "2"),   item(1, CeBulkStatus::reading, std::nullopt, ""),
        item(2, CeBulkStatus::ready, "2026-01-05", "1.5"), item(3, CeBulkStatus::ready, std::nullopt, "x"),
        item(4, CeBulkStatus::ready, "2026-03-09", "3"),   item(5, CeBulkStatus::failed, std::nullopt, ""),
    };
    const CeBulkGrouping g = groupCeBulkByYear(items);
    ASSERT_EQ(g.groups.size(), 3u);
    EXPECT_FALSE(g.groups[0].year);
    EXPECT_EQ(g.groups[0].hours, 0);
    EXPECT_EQ(g.groups[1].year, 2026);
    ASSERT_EQ(g.groups[1].items.size(), 2u);
    EXPECT_EQ(g.groups[1].items[0]->id, 4);
    EXPECT_EQ(g.groups[1].hours, 4.5);
    EXPECT_EQ(g.groups[2].year, 2025);
    ASSERT_EQ(g.pending.size(), 2u);
    EXPECT_EQ(g.pending[0]->id, 1);
    EXPECT_EQ(g.pending[1]->id, 5);
}

}  // namespace
}  // namespace quorvane
