// Starts the real program with a damaged local database in its data folder:
// the start-up sets the file aside, a fresh database at the current version
// takes its place, and the next start leaves both alone.
#include <gtest/gtest.h>

#include <glib.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "app/db/db_helper.h"
#include "platform/async/test_event_loop.h"
#include "platform/db/database.h"
#include "tests/app/startup/real_program.h"

using namespace quorvane;
using namespace platform;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

bool waitUntil(std::chrono::seconds limit, const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        poll(nullptr, 0, 20);  // another process's progress, looked at from outside
    }
    return true;
}

// The production program of the bundle with a home of its own.
class RealProgram : public startup_testing::RealProgram {
public:
    explicit RealProgram(const std::string& home)
        : startup_testing::RealProgram({}, {"HOME=" + home}, {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {}
};

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The stored version of a database file, read from outside; -1 when unreadable.
int storedVersion(const std::string& path) {
    sqlite3* db = nullptr;
    int version = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 2000);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            version = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return version;
}

struct FileId {
    dev_t dev = 0;
    ino_t ino = 0;
    bool operator==(const FileId& o) const { return dev == o.dev && ino == o.ino; }
};
FileId idOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return {st.st_dev, st.st_ino};
}

class DamagedDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        gchar* d = g_dir_make_tmp("quorvane-db-XXXXXX", nullptr);
        home = d;
        g_free(d);
        databases = home + "/.local/share/quorvane/databases";
        fs::create_directories(databases);
        fs::permissions(home + "/.local/share/quorvane", fs::perms::owner_all);
        fs::permissions(databases, fs::perms::owner_all);
        path = databases + "/quorvane.db";
    }
    void TearDown() override {
        loop.runUntilIdle();
        fs::remove_all(home);
    }
    std::vector<std::string> setAside() {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(databases))
            if (e.path().filename().string().rfind("quorvane.db.corrupt-", 0) == 0)
                out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    TestEventLoop loop;
    std::string home, databases, path;
};

TEST_F(DamagedDatabaseTest, IsSetAsideAtStartAndAFreshDatabaseServesTheHelper) {
    std::string damaged(4096, 'Q');
    damaged.append(" copied half-way, not a database");
    {
        std::ofstream out(path, std::ios::binary);
        out << damaged;
    }
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);

    // First start: the damaged file moves aside and a fresh one is made.
    std::vector<std::string> aside;
    {
        RealProgram program(home);
        ASSERT_TRUE(program.started());
        ASSERT_TRUE(waitUntil(60s, [&] {
            aside = setAside();
            return !aside.empty() && storedVersion(path) == DBHelper::kVersion;
        })) << "no file was set aside, or no fresh database was made";
        ASSERT_TRUE(waitUntil(20s, [&] { return !program.linesWith("[db] ").empty(); }));
        auto logged = program.linesWith("[db] ");
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_NE(logged[0].find("set aside as " + aside[0]), std::string::npos) << logged[0];
        EXPECT_NE(logged[0].find("SQLite result code 26"), std::string::npos) << logged[0];
        EXPECT_TRUE(program.linesWith("local database unavailable").empty());
    }
    ASSERT_EQ(aside.size(), 1u);
    std::string asidePath = databases + "/" + aside[0];
    EXPECT_EQ(readAll(asidePath), damaged);
    EXPECT_EQ(fs::status(asidePath).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    // The fresh database takes a feature's rows through the helper.
    {
        DBHelper helper(std::make_shared<LocalDatabase>(LocalDatabaseSettings{.directory = databases}));
        auto opened = helper.db();
        loop.runUntilIdle();
        std::shared_ptr<Database> db = opened.get();
        EXPECT_EQ(db->path(), path);
        auto v = db->userVersion();
        auto make = db->execute("CREATE TABLE case_create_drafts (id TEXT PRIMARY KEY, body TEXT)");
        auto put = db->execute("INSERT INTO case_create_drafts VALUES (?, ?)", sqlArgs("draft-1", "molar, 36"));
        auto read = db->query("SELECT body FROM case_create_drafts WHERE id = ?", sqlArgs("draft-1"));
        loop.runUntilIdle();
        EXPECT_EQ(v.get(), DBHelper::kVersion);
        make.get();
        put.get();
        EXPECT_EQ(read.get().text(0, "body"), "molar, 36");
    }
    loop.runUntilIdle();

    // Second start: the fresh database opens as it is, the set-aside file stays.
    FileId fresh = idOf(path), old = idOf(asidePath);
    {
        RealProgram program(home);
        ASSERT_TRUE(program.started());
        ASSERT_TRUE(waitUntil(60s, [&] { return program.holdsOpen(path); }));
        EXPECT_TRUE(program.linesWith("[db] ").empty());
        EXPECT_TRUE(program.linesWith("local database unavailable").empty());
    }
    EXPECT_EQ(setAside(), aside);
    EXPECT_TRUE(idOf(path) == fresh);
    EXPECT_TRUE(idOf(asidePath) == old);
    EXPECT_EQ(readAll(asidePath), damaged);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT body FROM case_create_drafts", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "molar, 36");
    sqlite3_finalize(st);
    sqlite3_close(db);
}

}  // namespace
