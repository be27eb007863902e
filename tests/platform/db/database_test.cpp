#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/async/combinators.h"
#include "platform/async/errors.h"
#include "platform/async/test_event_loop.h"
#include "platform/db/database.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

template <class T>
T await(TestEventLoop& loop, Future<T> f) {
    loop.runUntilIdle();
    return f.get();
}
void await(TestEventLoop& loop, Future<void> f) {
    loop.runUntilIdle();
    f.get();
}

int modeOf(const std::string& p) {
    struct stat st {};
    stat(p.c_str(), &st);
    return st.st_mode & 0777;
}

}  // namespace

class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qv-db-XXXXXX";
        dir = mkdtemp(tmpl);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::shared_ptr<Database> openPlain(const std::string& name, DatabaseOpenOptions opts = {}) {
        auto f = DatabaseFactory::open(dir + "/" + name, std::move(opts));
        loop.runUntilIdle();
        return f.get();
    }

    TestEventLoop loop;
    std::string dir;
};

TEST_F(DatabaseTest, DatabasesDirectoryIsPrivateUnderTheDataHome) {
    const char* old = std::getenv("XDG_DATA_HOME");
    std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
    std::string d = DatabaseFactory::databasesDirectory();
    EXPECT_EQ(d, dir + "/data/quorvane/databases");
    EXPECT_EQ(modeOf(dir + "/data/quorvane"), 0700);
    EXPECT_EQ(modeOf(d), 0700);
    chmod(d.c_str(), 0755);
    DatabaseFactory::databasesDirectory();
    EXPECT_EQ(modeOf(d), 0700);
    if (old)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

TEST_F(DatabaseTest, NewFileIsCreatedPrivate) {
    auto db = openPlain("a.db");
    EXPECT_EQ(modeOf(dir + "/a.db"), 0600);
    db.reset();
    chmod((dir + "/a.db").c_str(), 0644);
    // A file left readable by others is tightened when opened again.
    auto again = openPlain("a.db");
    EXPECT_EQ(modeOf(dir + "/a.db"), 0600);
}

TEST_F(DatabaseTest, BoundValuesStayData) {
    auto db = openPlain("b.db");
    await(loop, db->execute("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT, n REAL, raw BLOB)"));
    std::string hostile = "x'); DROP TABLE notes; --";
    auto id = await(loop, db->insert("INSERT INTO notes (body, n, raw) VALUES (?, ?, ?)",
                                     sqlArgs(hostile, 2.5, SqlBlob{1, 0, 2})));
    EXPECT_EQ(id, 1);
    auto rows = await(loop, db->query("SELECT body, n, raw, NULL AS absent FROM notes WHERE id = ?", {std::int64_t(1)}));
    ASSERT_EQ(rows.rows.size(), 1u);
    EXPECT_EQ(rows.text(0, "body"), hostile);
    EXPECT_EQ(std::get<double>(rows.at(0, "n")), 2.5);
    EXPECT_EQ(std::get<SqlBlob>(rows.at(0, "raw")), (SqlBlob{1, 0, 2}));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(rows.at(0, "absent")));
    EXPECT_EQ(await(loop, db->update("UPDATE notes SET n = n + 1 WHERE id > ?", {std::int64_t(0)})), 1);
}

TEST_F(DatabaseTest, ErrorsComeBackAsSqliteErrors) {
    auto db = openPlain("c.db");
    auto bad = db->execute("SELECT * FROM missing_table");
    loop.runUntilIdle();
    EXPECT_THROW(bad.get(), SqliteError);
    auto wrongCount = db->query("SELECT ?", {});
    loop.runUntilIdle();
    EXPECT_THROW(wrongCount.get(), SqliteError);
    // The database is still usable afterwards.
    EXPECT_EQ(await(loop, db->query("SELECT 1 AS one")).integer(0, "one"), 1);
}

TEST_F(DatabaseTest, TransactionCommitsOrRollsBack) {
    auto db = openPlain("t.db");
    await(loop, db->execute("CREATE TABLE t (v INTEGER)"));
    await(loop, db->transaction([](std::shared_ptr<Transaction> txn) -> Future<void> {
        co_await txn->execute("INSERT INTO t VALUES (?)", sqlArgs(1));
        co_await txn->execute("INSERT INTO t VALUES (?)", sqlArgs(2));
    }));
    auto failing = db->transaction([](std::shared_ptr<Transaction> txn) -> Future<void> {
        co_await txn->execute("INSERT INTO t VALUES (?)", sqlArgs(3));
        co_await txn->execute("INSERT INTO nowhere VALUES (1)");
    });
    loop.runUntilIdle();
    EXPECT_THROW(failing.get(), SqliteError);
    auto rows = await(loop, db->query("SELECT v FROM t ORDER BY v"));
    ASSERT_EQ(rows.rows.size(), 2u);
    EXPECT_EQ(rows.integer(1, "v"), 2);
}

TEST_F(DatabaseTest, TransactionTimesOutOnTheLoopClockAndRollsBack) {
    auto db = openPlain("to.db");
    await(loop, db->execute("CREATE TABLE t (v INTEGER)"));
    bool lateFailed = false;
    auto slow = db->transaction(
        [&lateFailed](std::shared_ptr<Transaction> txn) -> Future<void> {
            co_await txn->execute("INSERT INTO t VALUES (1)");
            co_await delay(11s);
            try {
                co_await txn->execute("INSERT INTO t VALUES (2)");
            } catch (const TimeoutError&) {
                lateFailed = true;
            }
        },
        10s);
    // Asked while the transaction holds the database: waits for its end.
    auto outside = db->query("SELECT COUNT(*) AS n FROM t");
    loop.advance(9s);
    EXPECT_FALSE(slow.isReady());
    EXPECT_FALSE(outside.isReady());
    loop.advance(1s);
    ASSERT_TRUE(slow.isReady());
    try {
        slow.get();
        ADD_FAILURE() << "no time-out";
    } catch (const TimeoutError& e) {
        EXPECT_STREQ(e.what(), "Transaction timed out");
    }
    loop.runUntilIdle();
    ASSERT_TRUE(outside.isReady());
    EXPECT_EQ(outside.get().integer(0, "n"), 0);
    loop.advance(2s);
    EXPECT_TRUE(lateFailed);
}

TEST_F(DatabaseTest, StatementsRunInTheOrderAsked) {
    auto db = openPlain("o.db");
    auto a = db->execute("CREATE TABLE t (v INTEGER)");
    auto b = db->execute("INSERT INTO t VALUES (?)", {std::int64_t(5)});
    auto c = db->query("SELECT v FROM t");
    loop.runUntilIdle();
    a.get();
    b.get();
    EXPECT_EQ(c.get().integer(0, "v"), 5);
}

TEST_F(DatabaseTest, APathIsOpenedOnceAtATime) {
    int created = 0;
    DatabaseOpenOptions opts;
    opts.version = 3;
    opts.onCreate = [&created](std::shared_ptr<Database>, int) {
        ++created;
        return makeReadyFuture();
    };
    auto f1 = DatabaseFactory::open(dir + "/once.db", opts);
    auto f2 = DatabaseFactory::open(dir + "/once.db", opts);
    loop.runUntilIdle();
    EXPECT_EQ(f1.get(), f2.get());
    EXPECT_EQ(created, 1);
    auto f3 = DatabaseFactory::open(dir + "/once.db", opts);
    loop.runUntilIdle();
    EXPECT_EQ(f3.get(), f1.get());
    EXPECT_EQ(await(loop, f1.get()->userVersion()), 3);
}

TEST_F(DatabaseTest, VersionStepsDecideWhatIsStored) {
    {
        auto db = openPlain("v.db");
        await(loop, db->execute("PRAGMA user_version = 2"));
    }
    std::vector<std::pair<int, int>> upgrades;
    bool accept = false;
    DatabaseOpenOptions opts;
    opts.version = 5;
    opts.onUpgrade = [&](std::shared_ptr<Database>, int o, int n) {
        upgrades.emplace_back(o, n);
        return makeReadyFuture(accept);
    };
    {
        auto db = openPlain("v.db", opts);
        EXPECT_EQ(await(loop, db->userVersion()), 2);  // declined: the old version stays
    }
    accept = true;
    {
        auto db = openPlain("v.db", opts);
        EXPECT_EQ(await(loop, db->userVersion()), 5);
    }
    EXPECT_EQ(upgrades, (std::vector<std::pair<int, int>>{{2, 5}, {2, 5}}));
    opts.version = 4;  // a newer file is left as it is
    auto db = openPlain("v.db", opts);
    EXPECT_EQ(await(loop, db->userVersion()), 5);
}

TEST_F(DatabaseTest, FailedOpenIsForgottenAndTriedAgain) {
    int attempts = 0;
    DatabaseOpenOptions opts;
    opts.version = 1;
    opts.onCreate = [&attempts](std::shared_ptr<Database>, int) -> Future<void> {
        if (++attempts == 1) throw std::runtime_error("first try fails");
        return makeReadyFuture();
    };
    auto first = DatabaseFactory::open(dir + "/retry.db", opts);
    loop.runUntilIdle();
    EXPECT_THROW(first.get(), std::runtime_error);
    auto second = DatabaseFactory::open(dir + "/retry.db", opts);
    loop.runUntilIdle();
    EXPECT_NE(second.get(), nullptr);
    EXPECT_EQ(attempts, 2);
}

TEST_F(DatabaseTest, SymbolicLinkIsRefused) {
    std::string target = dir + "/target.db";
    std::string link = dir + "/link.db";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    auto f = DatabaseFactory::open(link);
    loop.runUntilIdle();
    EXPECT_THROW(f.get(), SqliteError);
    EXPECT_FALSE(fs::exists(target));
}

// The shutdown closes every open database after its queued statements ran;
// a statement after that fails cleanly instead of reaching a closed file.
TEST_F(DatabaseTest, CloseAllLetsQueuedStatementsFinishThenRefusesMore) {
    auto db = openPlain("s.db");
    await(loop, db->execute("CREATE TABLE t (v INTEGER)"));
    auto queued = db->insert("INSERT INTO t (v) VALUES (?)", {SqlValue(std::int64_t{7})});
    auto closed = DatabaseFactory::closeAll();
    loop.runUntilIdle();
    ASSERT_TRUE(closed.isReady());
    EXPECT_FALSE(closed.hasError());
    ASSERT_TRUE(queued.isReady());
    EXPECT_FALSE(queued.hasError());
    auto late = db->query("SELECT v FROM t");
    loop.runUntilIdle();
    ASSERT_TRUE(late.hasError());
    EXPECT_THROW(late.get(), SqliteError);
    // Opening again reaches the rows written before the close.
    db.reset();
    auto again = openPlain("s.db");
    auto rows = await(loop, again->query("SELECT v FROM t"));
    EXPECT_EQ(rows.rows.size(), 1u);
}

// -- damaged files ------------------------------------------------------------

namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeAll(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A real database whose table pages were overwritten after the schema page:
// it opens and reads its version, but SQLite finds it malformed.
void writeMalformed(const std::string& path) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA page_size = 4096; CREATE TABLE drafts (id INTEGER PRIMARY KEY, body TEXT);"
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
                           "INSERT INTO drafts SELECT i, printf('%0100d', i) FROM n; PRAGMA user_version = 3;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    std::string bytes = readAll(path);
    ASSERT_GT(bytes.size(), 3 * 4096u);
    for (std::size_t i = 4096; i < 3 * 4096; ++i) bytes[i] = static_cast<char>(0xA5);
    writeAll(path, bytes);
}

std::vector<std::string> setAsideFiles(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".corrupt-") != std::string::npos)
            out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

struct DamageCase {
    const char* name;
    std::function<void(const std::string& path)> damage;
    // Thrown by the upgrade step, when it is the upgrade that fails.
    std::optional<int> upgradeFailure;
    int code;  // primary result code the report carries
};
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

}  // namespace

class DamagedFileTest : public DatabaseTest, public ::testing::WithParamInterface<DamageCase> {
protected:
    DatabaseOpenOptions recovering(int version = 3) {
        DatabaseOpenOptions opts;
        opts.version = version;
        opts.onCreate = [this](std::shared_ptr<Database>, int) {
            ++creates;
            return makeReadyFuture();
        };
        opts.onUpgrade = [this](std::shared_ptr<Database>, int, int) -> Future<bool> {
            if (upgradeFailure) throw SqliteError(*upgradeFailure, "upgrade: failed");
            return makeReadyFuture(true);
        };
        opts.onDamagedFileSetAside = [this](const DamagedDatabaseReport& r) { reports.push_back(r); };
        return opts;
    }
    std::optional<int> upgradeFailure;
    int creates = 0;
    std::vector<DamagedDatabaseReport> reports;
};

TEST_P(DamagedFileTest, IsSetAsideWithItsJournalAndAFreshFileMade) {
    const DamageCase& c = GetParam();
    std::string path = dir + "/local.db";
    c.damage(path);
    // A journal that is not hot (no header): SQLite neither plays it back nor removes it.
    writeAll(path + "-journal", std::string(512, '\0'));
    chmod((path + "-journal").c_str(), 0644);
    std::string damaged = readAll(path);
    upgradeFailure = c.upgradeFailure;

    auto db = openPlain("local.db", recovering());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].path, path);
    EXPECT_EQ(reports[0].sqliteCode & 0xff, c.code);
    auto aside = setAsideFiles(dir);
    ASSERT_EQ(aside.size(), 2u);
    EXPECT_EQ(dir + "/" + aside[0], reports[0].setAsidePath);
    EXPECT_EQ(aside[1], aside[0] + "-journal");
    EXPECT_EQ(aside[0].rfind("local.db.corrupt-", 0), 0u);
    EXPECT_EQ(readAll(reports[0].setAsidePath), damaged);
    EXPECT_EQ(modeOf(reports[0].setAsidePath), 0600);
    EXPECT_EQ(modeOf(reports[0].setAsidePath + "-journal"), 0600);

    // The fresh file is made as a new one is, and works.
    EXPECT_EQ(creates, 1);
    EXPECT_EQ(await(loop, db->userVersion()), 3);
    await(loop, db->execute("CREATE TABLE t (v TEXT)"));
    await(loop, db->execute("INSERT INTO t VALUES (?)", sqlArgs("kept")));
    EXPECT_EQ(await(loop, db->query("SELECT v FROM t")).text(0, "v"), "kept");

    // The next open finds nothing wrong and leaves every file alone.
    db.reset();
    upgradeFailure.reset();
    auto again = openPlain("local.db", recovering());
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(setAsideFiles(dir), aside);
    EXPECT_EQ(await(loop, again->query("SELECT v FROM t")).text(0, "v"), "kept");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedFileTest,
    ::testing::Values(DamageCase{"NotADatabase",
                                 [](const std::string& p) { writeAll(p, std::string(8192, 'x') + "not sqlite"); },
                                 std::nullopt, SQLITE_NOTADB},
                      DamageCase{"Malformed", writeMalformed, std::nullopt, SQLITE_CORRUPT},
                      DamageCase{"UpgradeFindsItDamaged",
                                 [](const std::string& p) {
                                     sqlite3* db = nullptr;
                                     sqlite3_open(p.c_str(), &db);
                                     sqlite3_exec(db, "PRAGMA user_version = 2", nullptr, nullptr, nullptr);
                                     sqlite3_close(db);
                                 },
                                 SQLITE_CORRUPT, SQLITE_CORRUPT}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

TEST_F(DamagedFileTest, AFileThatCannotBeOpenedForAnotherReasonStaysWhereItIs) {
    // A directory where the file should be, and a symbolic link: the open
    // fails and nothing is renamed.
    fs::create_directory(dir + "/dir.db");
    auto f = DatabaseFactory::open(dir + "/dir.db", recovering());
    loop.runUntilIdle();
    EXPECT_THROW(f.get(), SqliteError);
    EXPECT_TRUE(fs::is_directory(dir + "/dir.db"));

    writeAll(dir + "/target", "x");
    ASSERT_EQ(symlink((dir + "/target").c_str(), (dir + "/link.db").c_str()), 0);
    auto g = DatabaseFactory::open(dir + "/link.db", recovering());
    loop.runUntilIdle();
    EXPECT_THROW(g.get(), SqliteError);
    EXPECT_TRUE(fs::is_symlink(dir + "/link.db"));

    // An upgrade that fails on a full disk is no damage either.
    {
        sqlite3* db = nullptr;
        sqlite3_open((dir + "/full.db").c_str(), &db);
        sqlite3_exec(db, "PRAGMA user_version = 2", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    upgradeFailure = SQLITE_FULL;
    auto h = DatabaseFactory::open(dir + "/full.db", recovering());
    loop.runUntilIdle();
    EXPECT_THROW(h.get(), SqliteError);
    EXPECT_TRUE(fs::exists(dir + "/full.db"));

    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(setAsideFiles(dir).empty());
}

TEST_F(DamagedFileTest, WithoutRecoveryADamagedFileFailsTheOpenAndStays) {
    writeAll(dir + "/plain.db", std::string(8192, 'x'));
    auto f = DatabaseFactory::open(dir + "/plain.db");
    loop.runUntilIdle();
    try {
        f.get();
        ADD_FAILURE() << "opened";
    } catch (const SqliteError& e) {
        EXPECT_TRUE(e.damagedFile());
    }
    EXPECT_EQ(readAll(dir + "/plain.db"), std::string(8192, 'x'));
    EXPECT_TRUE(setAsideFiles(dir).empty());
}

TEST_F(DatabaseTest, TheNewestCopySetAsideIsFoundByItsTimeAndCount) {
    const std::string db = dir + "/local.db";
    EXPECT_EQ(DatabaseFactory::newestSetAsideCopy(db), std::nullopt);
    struct Case {
        std::vector<std::string> names;
        std::optional<std::string> newest;
    } cases[] = {
        {{"local.db.corrupt-20261201T100000Z"}, "local.db.corrupt-20261201T100000Z"},
        {{"local.db.corrupt-20261201T100000Z", "local.db.corrupt-20261215T090000Z", "local.db.corrupt-20261203T230000Z"},
         "local.db.corrupt-20261215T090000Z"},
        // The same second: the count decides, as a number.
        {{"local.db.corrupt-20261201T100000Z", "local.db.corrupt-20261201T100000Z-2",
          "local.db.corrupt-20261201T100000Z-10"},
         "local.db.corrupt-20261201T100000Z-10"},
        // Journals, other stores' copies and other names are not copies.
        {{"local.db.corrupt-20261201T100000Z", "local.db.corrupt-20261220T100000Z-journal",
          "local.db.corrupt-20261220T100000Z-wal", "other.db.corrupt-20261230T100000Z", "local.db.corrupt-later",
          "local.db-journal"},
         "local.db.corrupt-20261201T100000Z"},
        {{"local.db.corrupt-2026120XT100000Z", "local.db.corrupt-20261201T100000Z-x"}, std::nullopt},
    };
    for (const auto& c : cases) {
        for (const auto& e : fs::directory_iterator(dir)) fs::remove(e.path());
        for (const auto& n : c.names) writeAll(dir + "/" + n, "x");
        std::optional<std::string> want;
        if (c.newest) want = dir + "/" + *c.newest;
        EXPECT_EQ(DatabaseFactory::newestSetAsideCopy(db), want) << c.names.front();
    }
}

TEST_F(DatabaseTest, AReadOnlyQueryWritesNothingToTheFileOrBesideIt) {
    const std::string path = dir + "/copy.db";
    {
        SqliteConnection c(path);
        c.execute("CREATE TABLE t (k TEXT, v TEXT)");
        c.execute("INSERT INTO t (k, v) VALUES ('a', 'one'), ('b', 'two')");
    }
    // A journal beside it that SQLite would otherwise play back.
    writeAll(path + "-journal", std::string(512, 'j'));
    chmod(path.c_str(), 0400);
    const std::string bytes = readAll(path);
    SqlResult r = await(loop, DatabaseFactory::queryReadOnly(path, "SELECT v FROM t WHERE k = ?1", sqlArgs("b")));
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.text(0, "v"), std::optional<std::string>("two"));
    EXPECT_THROW(await(loop, DatabaseFactory::queryReadOnly(path, "INSERT INTO t (k, v) VALUES ('c', 'x')")),
                 SqliteError);
    EXPECT_EQ(readAll(path), bytes);
    EXPECT_EQ(readAll(path + "-journal"), std::string(512, 'j'));
    EXPECT_FALSE(fs::exists(path + "-wal"));
    EXPECT_FALSE(fs::exists(path + "-shm"));
    EXPECT_THROW(await(loop, DatabaseFactory::queryReadOnly(dir + "/missing.db", "SELECT 1")), SqliteError);
    EXPECT_FALSE(fs::exists(dir + "/missing.db"));
}
