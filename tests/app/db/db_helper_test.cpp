#include <gtest/gtest.h>

#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "app/db/db_helper.h"
#include "platform/async/test_event_loop.h"
#include "platform/db/database.h"
#include "platform/state/providers.h"

using namespace quorvane;
using namespace platform;
namespace fs = std::filesystem;

namespace {

// Sets a file up as an earlier version of the app left it.
void seed(const std::string& path, int version, const std::vector<std::string>& statements) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    for (const auto& s : statements) ASSERT_EQ(sqlite3_exec(db, s.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << s;
    std::string v = "PRAGMA user_version = " + std::to_string(version);
    sqlite3_exec(db, v.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

std::vector<std::string> tables(TestEventLoop& loop, const std::shared_ptr<Database>& db) {
    auto f = db->query("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    loop.runUntilIdle();
    std::vector<std::string> out;
    for (auto& row : f.get().rows) out.push_back(std::get<std::string>(row[0]));
    return out;
}

int version(TestEventLoop& loop, const std::shared_ptr<Database>& db) {
    auto f = db->userVersion();
    loop.runUntilIdle();
    return f.get();
}

std::int64_t rows(TestEventLoop& loop, const std::shared_ptr<Database>& db, const std::string& table) {
    auto f = db->query("SELECT COUNT(*) FROM " + table);
    loop.runUntilIdle();
    return std::get<std::int64_t>(f.get().rows[0][0]);
}

}  // namespace

class DBHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qv-dbh-XXXXXX";
        dir = mkdtemp(tmpl);
        path = dir + "/quorvane.db";
        restart();
    }
    void TearDown() override {
        container.reset();
        loop.runUntilIdle();
        fs::remove_all(dir);
    }
    // A fresh container whose database lives in `dir` unless told otherwise,
    // as after a restart.
    void restart(LocalDatabaseSettings settings = {}) {
        if (!settings.directory) settings.directory = dir;
        container = containerWith(std::move(settings));
    }
    static std::unique_ptr<ProviderContainer> containerWith(LocalDatabaseSettings settings) {
        ProviderContainer::Options options;
        options.overrides.push_back(
            localDatabaseProvider.overrideWithValue(std::make_shared<LocalDatabase>(std::move(settings))));
        return std::make_unique<ProviderContainer>(std::move(options));
    }
    DBHelper helper() { return dbHelperOf(*container); }
    std::shared_ptr<Database> open() {
        auto f = helper().db();
        loop.runUntilIdle();
        return f.get();
    }
    TestEventLoop loop;
    std::string dir;
    std::string path;
    std::unique_ptr<ProviderContainer> container;
};

TEST_F(DBHelperTest, FreshInstallationIsVersionNineWithoutTables) {
    auto db = open();
    EXPECT_EQ(version(loop, db), 9);
    EXPECT_TRUE(tables(loop, db).empty());
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600);
}

TEST_F(DBHelperTest, EveryHandleReachesTheSameDatabaseOpenedOnce) {
    auto a = helper().db();
    auto b = helper().db();
    loop.runUntilIdle();
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(open(), a.get());
}

TEST_F(DBHelperTest, EachContainerOpensItsOwnDatabase) {
    const std::string elsewhere = dir + "/elsewhere";
    fs::create_directories(elsewhere);
    auto other = containerWith({.directory = elsewhere});
    auto mine = open();
    auto theirs = dbHelperOf(*other).db();
    loop.runUntilIdle();
    EXPECT_NE(theirs.get(), mine);
    EXPECT_EQ(theirs.get()->path(), elsewhere + "/quorvane.db");
    EXPECT_EQ(mine->path(), path);
    // A bare container's is in the databases directory, and not opened by reading it.
    ProviderContainer bare;
    EXPECT_FALSE(platform::read(bare, localDatabaseProvider)->settings.directory);
    EXPECT_EQ(platform::read(bare, localDatabaseProvider)->open, nullptr);
}

TEST_F(DBHelperTest, UpgradeFromEightDropsTheLegacyTablesAndKeepsFeatureTables) {
    seed(path, 8,
         {"CREATE TABLE users (id TEXT)", "CREATE TABLE photos (id TEXT)", "CREATE TABLE postables (id TEXT)",
          "CREATE TABLE case_create_drafts (id TEXT)", "INSERT INTO case_create_drafts VALUES ('d1')",
          "CREATE TABLE cbde_drafts (id TEXT)"});
    auto db = open();
    EXPECT_EQ(version(loop, db), 9);
    EXPECT_EQ(tables(loop, db), (std::vector<std::string>{"case_create_drafts", "cbde_drafts"}));
    EXPECT_EQ(rows(loop, db, "case_create_drafts"), 1);
}

TEST_F(DBHelperTest, TheDropsRunInOneTransaction) {
    // "users" is a view: dropping it as a table fails, and so the whole
    // upgrade rolls back.
    seed(path, 8, {"CREATE TABLE photos (id TEXT)", "CREATE TABLE follows (id TEXT)", "CREATE VIEW users AS SELECT 1"});
    auto db = open();
    auto names = tables(loop, db);
    EXPECT_NE(std::find(names.begin(), names.end(), "photos"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "follows"), names.end());
}

TEST_F(DBHelperTest, AFailedUpgradeKeepsTheOldVersionSoTheNextOpenTriesAgain) {
    seed(path, 8, {"CREATE TABLE photos (id TEXT)", "CREATE VIEW users AS SELECT 1"});
    {
        auto db = open();
        EXPECT_EQ(version(loop, db), 8);
        // The problem goes away (a later version of the app fixed the file).
        auto f = db->execute("DROP VIEW users");
        loop.runUntilIdle();
        f.get();
    }
    restart();
    loop.runUntilIdle();
    auto again = open();
    EXPECT_EQ(version(loop, again), 9);
    EXPECT_TRUE(tables(loop, again).empty());
}

TEST_F(DBHelperTest, AFailedOpenIsTriedAgainOnTheNextUse) {
    restart({.directory = dir + "/missing/nested"});
    auto f = helper().db();
    loop.runUntilIdle();
    EXPECT_TRUE(f.hasError());
    fs::create_directories(dir + "/missing/nested");
    auto g = helper().db();
    loop.runUntilIdle();
    EXPECT_NE(g.get(), nullptr);
}

TEST_F(DBHelperTest, ClearBeforeAnyOpenDoesNothingWithoutAFile) {
    auto f = helper().clearDB();
    loop.runUntilIdle();
    EXPECT_NO_THROW(f.get());
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(DBHelperTest, ClearEmptiesTheFeatureTablesThatExist) {
    auto db = open();
    auto make = db->execute("CREATE TABLE case_create_drafts (id TEXT, body TEXT)");
    loop.runUntilIdle();
    make.get();
    auto put = db->execute("INSERT INTO case_create_drafts VALUES ('a', 'x'), ('b', 'y')");
    loop.runUntilIdle();
    put.get();
    auto clear = helper().clearDB();
    loop.runUntilIdle();
    EXPECT_NO_THROW(clear.get());
    EXPECT_EQ(rows(loop, db, "case_create_drafts"), 0);
    EXPECT_EQ(tables(loop, db), std::vector<std::string>{"case_create_drafts"});
}

TEST_F(DBHelperTest, ClearWaitsForAnOpenUnderWay) {
    seed(path, 9, {"CREATE TABLE cbde_drafts (id TEXT)", "INSERT INTO cbde_drafts VALUES ('outbox')",
                   "CREATE TABLE case_create_drafts (id TEXT)", "INSERT INTO case_create_drafts VALUES ('draft')"});
    auto opening = helper().db();  // not finished yet
    auto clear = helper().clearDB();
    loop.runUntilIdle();
    clear.get();
    auto db = opening.get();
    EXPECT_EQ(rows(loop, db, "cbde_drafts"), 0);
    EXPECT_EQ(rows(loop, db, "case_create_drafts"), 0);
}

TEST_F(DBHelperTest, ClearOpensAFileAnEarlierRunLeft) {
    seed(path, 9, {"CREATE TABLE cbde_drafts (id TEXT)", "INSERT INTO cbde_drafts VALUES ('outbox')"});
    auto clear = helper().clearDB();
    loop.runUntilIdle();
    clear.get();
    auto db = open();
    EXPECT_EQ(rows(loop, db, "cbde_drafts"), 0);
}

TEST_F(DBHelperTest, FeatureRowCountsNameOnlyTablesThatHoldRows) {
    seed(path, 9, {"CREATE TABLE cbde_drafts (id TEXT)", "CREATE TABLE case_create_drafts (id TEXT)",
                   "INSERT INTO case_create_drafts VALUES ('a'), ('b')"});
    auto counts = helper().featureRowCounts();
    loop.runUntilIdle();
    using Counts = std::vector<std::pair<std::string, std::int64_t>>;
    EXPECT_EQ(counts.get(), (Counts{{"case_create_drafts", 2}}));
}

TEST_F(DBHelperTest, FeatureRowCountsFailWhenTheFileCannotBeOpened) {
    // Something is there but no database opens on it: "no unsent work"
    // would be a guess.
    fs::create_directories(path);
    auto counts = helper().featureRowCounts();
    loop.runUntilIdle();
    EXPECT_TRUE(counts.hasError());
    (void)counts.error();
}

TEST_F(DBHelperTest, ADamagedFileIsSetAsideAndTheListenerHearsOfIt) {
    // A file of an earlier version whose pages were overwritten after its
    // schema: the version reads, the tables do not.
    seed(path, 8, {"PRAGMA page_size = 4096", "CREATE TABLE users (id TEXT, name TEXT)",
                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                   "INSERT INTO users SELECT i, printf('%0120d', i) FROM n"});
    {
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(4096);
        f << std::string(2 * 4096, '\x5a');
    }
    std::vector<DamagedDatabaseReport> heard;
    restart({.onDamagedFileSetAside = [&](const DamagedDatabaseReport& r) { heard.push_back(r); }});
    auto db = open();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].sqliteCode & 0xff, SQLITE_CORRUPT);
    EXPECT_EQ(fs::path(heard[0].setAsidePath).parent_path(), fs::path(dir));
    EXPECT_EQ(fs::path(heard[0].setAsidePath).filename().string().rfind("quorvane.db.corrupt-", 0), 0u);
    EXPECT_TRUE(fs::exists(heard[0].setAsidePath));
    EXPECT_EQ(version(loop, db), 9);
    EXPECT_TRUE(tables(loop, db).empty());
}
