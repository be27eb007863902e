#include "app/repositories/cases/case_draft_store.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "app/db/db_helper.h"
#include "platform/async/test_event_loop.h"
#include "platform/db/database.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;
using platform::DateTime;
using namespace std::chrono_literals;

class CaseDraftStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qv-drafts-XXXXXX";
        dir = mkdtemp(tmpl);
        database = DBHelper(std::make_shared<LocalDatabase>(LocalDatabaseSettings{.directory = dir}));
        store = std::make_shared<SqlboxCaseDraftStore>(*database, clock);
        // Any operation makes the table, one for nobody included.
        run(store->clearUploadRecord("nobody", "none"));
    }
    void TearDown() override {
        auto closed = platform::DatabaseFactory::closeAll();
        loop.runUntilIdle();
        std::filesystem::remove_all(dir);
    }

    template <class T>
    T run(platform::Future<T> f) {
        loop.runUntilIdle();
        EXPECT_TRUE(f.isReady());
        if constexpr (!std::is_void_v<T>) return f.get();
        else f.get();
    }

    std::shared_ptr<platform::Database> db() { return run(database->db()); }

    std::vector<std::string> keys() {
        auto rows = run(db()->query("SELECT key FROM case_create_drafts ORDER BY key"));
        std::vector<std::string> out;
        for (auto& row : rows.rows) out.push_back(std::get<std::string>(row[0]));
        return out;
    }

    void putRaw(const std::string& key, const std::string& json, std::int64_t updatedAt = 0) {
        run(db()->execute("INSERT OR REPLACE INTO case_create_drafts (key, draft_json, updated_at) VALUES (?, ?, ?)",
                          platform::sqlArgs(key, json, updatedAt)));
    }

    CaseDraft draft() {
        CaseDraft d;
        d.savedAt = clock.now();
        d.description = "Fractured cusp";
        d.spaceIds = {"s1"};
        d.photos = {{"/home/m/a.jpg", "a.jpg", "image/jpeg", "pre_op", std::nullopt}};
        return d;
    }

    CaseUploadRecord record(std::string caseId, DateTime savedAt) {
        CaseUploadRecord r;
        r.caseId = std::move(caseId);
        r.savedAt = savedAt;
        r.photos = {{"/home/m/b.jpg"}};
        r.cdtCode = "D2740";
        return r;
    }

    platform::TestEventLoop loop;
    platform::FixedClock clock{DateTime::utc(2025, 5, 1, 12)};
    std::string dir;
    // The store's database, in `dir`.
    std::optional<DBHelper> database;
    std::shared_ptr<SqlboxCaseDraftStore> store;
};

TEST_F(CaseDraftStoreTest, EmptyMemberIdDoesNothing) {
    EXPECT_FALSE(run(store->save("", draft())));
    EXPECT_FALSE(run(store->load("")));
    EXPECT_FALSE(run(store->saveUploadRecord("", record("c1", clock.now()))));
    EXPECT_FALSE(run(store->loadUploadRecord("", "c1")));
    run(store->purgeForUser(""));
    EXPECT_TRUE(keys().empty());
}

TEST_F(CaseDraftStoreTest, DraftRoundTripLeavesUnsetKeysOut) {
    ASSERT_TRUE(run(store->save("m1", draft())));
    const std::string text = *run(db()->query("SELECT draft_json FROM case_create_drafts")).text(0, "draft_json");
    const Json written = Json::parse(text);
    EXPECT_FALSE(written.contains("category"));
    EXPECT_FALSE(written.contains("cdtCode"));
    EXPECT_FALSE(written.contains("site"));
    EXPECT_EQ(written["savedAt"].get<std::string>().back(), 'Z');
    const auto back = run(store->load("m1"));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, draft());
    EXPECT_FALSE(back->savedAt.isUtc());

    CaseDraft full = draft();
    full.category = "restorative";
    full.cdtCode = std::make_shared<const Json>(Json{{"code", "D2740"}});
    full.site = std::make_shared<const Json>(Json{{"value", "3"}, {"mode", "tooth"}});
    ASSERT_TRUE(run(store->save("m1", full)));
    EXPECT_EQ(*run(store->load("m1")), full);
    EXPECT_EQ(keys(), std::vector<std::string>{"case_draft_m1"});
}

TEST_F(CaseDraftStoreTest, DocumentsThatDoNotReadAreNone) {
    const std::pair<const char*, bool> rows[] = {
        {R"({"v":2,"savedAt":"2025-05-01T00:00:00Z"})", false},
        {R"({"v":"1","savedAt":"2025-05-01T00:00:00Z"})", false},
        {R"({"v":1,"savedAt":"yesterday"})", false},
        {R"({"v":1})", false},
        {R"([1])", false},
        {"not json", false},
        {"", false},
        {R"({"v":1,"savedAt":"2025-05-01T00:00:00Z"})", true},
    };
    for (const auto& [text, reads] : rows) {
        putRaw("case_draft_m1", text);
        EXPECT_EQ(run(store->load("m1")).has_value(), reads) << text;
    }
    // A version-2 row is left where it is.
    putRaw("case_draft_m1", R"({"v":2,"savedAt":"2025-05-01T00:00:00Z"})");
    EXPECT_FALSE(run(store->load("m1")));
    EXPECT_EQ(keys(), std::vector<std::string>{"case_draft_m1"});
}

TEST_F(CaseDraftStoreTest, LenientFieldsOfADraft) {
    putRaw("case_draft_m1", R"({"v":1,"savedAt":"2025-05-01T00:00:00+02:00","description":7,
        "spaceIds":["s1",2,"s3"],"spacesTouched":"true","published":true,"cdtCode":"D2740",
        "photos":[{"path":"/a.jpg","name":3},{"name":"x"},{"path":""},"p",{"path":"/b.jpg","caption":"Before"}],
        "primaryIndex":1.5})");
    const auto d = run(store->load("m1"));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->description, "");
    EXPECT_EQ(d->spaceIds, (std::vector<std::string>{"s1", "s3"}));
    EXPECT_FALSE(d->spacesTouched);
    EXPECT_TRUE(d->published);
    EXPECT_FALSE(d->cdtCode);
    ASSERT_EQ(d->photos.size(), 2u);
    EXPECT_FALSE(d->photos[0].name);
    EXPECT_EQ(d->photos[1].caption, std::optional<std::string>("Before"));
    EXPECT_EQ(d->primaryIndex, 0);
    EXPECT_TRUE(d->savedAt.isAtSameMomentAs(DateTime::utc(2025, 4, 30, 22)));
    EXPECT_FALSE(d->isEmpty());
}

TEST_F(CaseDraftStoreTest, UploadRecordExpiresByItsOwnTime) {
    // Rewritten just now, but first made 15 days ago: gone when loaded.
    ASSERT_TRUE(run(store->saveUploadRecord("m1", record("old", clock.now().subtract(15 * 24h)))));
    ASSERT_TRUE(run(store->saveUploadRecord("m1", record("new", clock.now().subtract(13 * 24h)))));
    EXPECT_FALSE(run(store->loadUploadRecord("m1", "old")));
    const auto kept = run(store->loadUploadRecord("m1", "new"));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->cdtCode, std::optional<std::string>("D2740"));
    EXPECT_EQ(keys(), std::vector<std::string>{"case_upload_m1_new"});
}

TEST_F(CaseDraftStoreTest, PurgeOfExpiredGoesByWriteTimeAndSparesDrafts) {
    const std::int64_t now = clock.now().millisecondsSinceEpoch();
    const std::int64_t old = now - 15LL * 24 * 3600 * 1000;
    putRaw("case_draft_m1", "{}", old);
    putRaw("case_upload_m1_a", "{}", old);
    putRaw("case_upload_m2_b", "{}", old);
    putRaw("case_upload_m2_c", "{}", now - 1000);
    // Not an upload key, though "_" would match any character in a pattern.
    putRaw("caseXupload_m1_d", "{}", old);
    run(store->purgeExpiredUploadRecords());
    EXPECT_EQ(keys(), (std::vector<std::string>{"caseXupload_m1_d", "case_draft_m1", "case_upload_m2_c"}));
}

TEST_F(CaseDraftStoreTest, PurgeForUserLeavesMembersWhoseIdBeginsTheSame) {
    const std::vector<std::string> all = {"case_draft_ab",      "case_draft_ab2",      "case_draft_a",
                                          "case_upload_ab_c1",  "case_upload_ab_c2",   "case_upload_ab2_c1",
                                          "case_upload_abx_c1", "case_upload_a_b_c1",  "case_draft_a_b",
                                          "case_upload_a%_c1",  "case_upload_aXb_c1"};
    struct Row {
        std::string member;
        std::vector<std::string> gone;
    };
    const Row rows[] = {
        {"ab", {"case_draft_ab", "case_upload_ab_c1", "case_upload_ab_c2"}},
        // The key cannot tell member a's case "b_c1" from member a_b's case
        // "c1"; member ids are UUIDs, which hold no "_".
        {"a", {"case_draft_a", "case_upload_a_b_c1"}},
        {"a_b", {"case_draft_a_b", "case_upload_a_b_c1"}},
        {"a%", {"case_upload_a%_c1"}},
    };
    for (const Row& row : rows) {
        run(db()->execute("DELETE FROM case_create_drafts"));
        for (const auto& k : all) putRaw(k, "{}");
        run(store->purgeForUser(row.member));
        std::vector<std::string> want;
        for (const auto& k : all) {
            if (std::find(row.gone.begin(), row.gone.end(), k) == row.gone.end()) want.push_back(k);
        }
        std::sort(want.begin(), want.end());
        EXPECT_EQ(keys(), want) << row.member;
    }
}

TEST_F(CaseDraftStoreTest, TableIsMadeAgainAfterItWasDropped) {
    ASSERT_TRUE(run(store->save("m1", draft())));
    run(db()->execute("DROP TABLE case_create_drafts"));
    EXPECT_FALSE(run(store->save("m1", draft())));
    EXPECT_TRUE(run(store->save("m1", draft())));
    EXPECT_TRUE(run(store->load("m1")));
}

TEST_F(CaseDraftStoreTest, StatementsRunOffTheLoopThread) {
    // An SQL function that notes the thread it runs on.
    auto database = db();
    std::thread::id ranOn;
    auto registered = database->onThread([&](platform::SqliteConnection&) { ranOn = std::this_thread::get_id(); });
    run(std::move(registered));
    ASSERT_TRUE(run(store->save("m1", draft())));
    EXPECT_NE(ranOn, std::this_thread::get_id());
}

}  // namespace
}  // namespace quorvane
