#include "app/db/db_helper.h"

#include <filesystem>

#include "platform/async/best_effort.h"
#include "platform/async/combinators.h"
#include "platform/async/errors.h"
#include "platform/db/database.h"

namespace quorvane {

using namespace platform;
using namespace std::chrono_literals;

namespace {

// Tables of an earlier design, dropped by the upgrade in this order.
const char* const kLegacyTables[] = {"case_treatments", "follows", "photos",   "treatments", "comments",
                                     "chat_rooms",      "messages", "postables", "users"};
// Feature tables emptied at sign-out, in this order.
const char* const kFeatureTables[] = {"cbde_drafts", "case_create_drafts"};

struct Shared {
    std::shared_ptr<Database> database;
    std::optional<Future<std::shared_ptr<Database>>> opening;
    std::optional<std::string> directory;
    std::optional<Duration> upgradeLimit;
    DBHelper::DamagedFileListener damagedFileListener;
};
Shared& shared() {
    static Shared s;
    return s;
}

// Attempts of an upgrade that SQLite fails because the file is damaged.
constexpr int kUpgradeAttempts = 3;

Future<bool> upgrade(std::shared_ptr<Database> db, int oldVersion, int newVersion) {
    if (oldVersion >= newVersion) co_return true;
    for (int attempt = 1;; ++attempt) {
        std::exception_ptr failure;
        try {
            auto dropped = db->transaction(
                [](std::shared_ptr<Transaction> txn) -> Future<void> {
                    for (const char* table : kLegacyTables) {
                        // Table names are fixed in the code above, never outside text.
                        auto drop = txn->execute(std::string("DROP TABLE IF EXISTS ") + table);
                        co_await std::move(drop);
                    }
                },
                shared().upgradeLimit.value_or(10s));
            co_await std::move(dropped);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) co_return true;
        const SqliteError* sqlite = platform::errorAs<SqliteError>(failure);
        bool damaged = sqlite && sqlite->damagedFile();
        // A damaged file fails the open, which then sets the file aside.
        if (damaged && attempt == kUpgradeAttempts) std::rethrow_exception(failure);
        // Any other failure keeps the old version, so the next open tries
        // the upgrade again.
        if (!damaged) co_return false;
    }
}

std::string databasePath() {
    std::string dir = shared().directory ? *shared().directory : DatabaseFactory::databasesDirectory();
    return dir + "/" + DBHelper::kFileName;
}

Future<std::shared_ptr<Database>> openDatabase() {
    DatabaseOpenOptions options;
    options.version = DBHelper::kVersion;
    options.onCreate = [](std::shared_ptr<Database>, int) { return makeReadyFuture(); };
    options.onUpgrade = [](std::shared_ptr<Database> db, int o, int n) { return upgrade(std::move(db), o, n); };
    options.onDamagedFileSetAside = [](const DamagedDatabaseReport& report) {
        if (shared().damagedFileListener) shared().damagedFileListener(report);
    };
    return DatabaseFactory::open(databasePath(), options);
}

Future<void> clearTable(std::shared_ptr<Database> db, std::string table) {
    auto pendingFound = db->query("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?", sqlArgs(table));
    SqlResult found = co_await std::move(pendingFound);
    if (found.empty()) co_return;
    auto pendingDelete = db->execute("DELETE FROM " + table);
    co_await std::move(pendingDelete);
}

Future<void> clearTables(std::shared_ptr<Database> db) {
    for (const char* table : kFeatureTables) {
        // One table's failure does not keep the next one from being cleared.
        Future<void> cleared = platform::settled("feature table clear", [&] { return clearTable(db, table); });
        co_await std::move(cleared);
    }
}

// Neither open in this process nor on disk.
bool noDatabaseAtAll() {
    Shared& s = shared();
    if (s.database || s.opening) return false;
    try {
        return !std::filesystem::exists(databasePath());
    } catch (...) {
        return true;
    }
}

Future<std::vector<std::pair<std::string, std::int64_t>>> countRows(std::shared_ptr<Database> db) {
    std::vector<std::pair<std::string, std::int64_t>> counts;
    for (const char* table : kFeatureTables) {
        auto pendingFound =
            db->query("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?", sqlArgs(table));
        SqlResult found = co_await std::move(pendingFound);
        if (found.empty()) continue;
        // The name is one of ours, never outside input.
        auto pendingCount = db->query(std::string("SELECT COUNT(*) AS n FROM ") + table);
        SqlResult count = co_await std::move(pendingCount);
        std::int64_t n = count.empty() ? 0 : count.integer(0, "n").value_or(0);
        if (n > 0) counts.emplace_back(table, n);
    }
    co_return counts;
}

}  // namespace

Future<std::vector<std::pair<std::string, std::int64_t>>> DBHelper::featureRowCounts() const {
    using Counts = std::vector<std::pair<std::string, std::int64_t>>;
    if (noDatabaseAtAll()) return makeReadyFuture(Counts{});
    return db().then([](const std::shared_ptr<Database>& database) { return countRows(database); });
}

Future<std::shared_ptr<Database>> DBHelper::db() const {
    Shared& s = shared();
    if (s.database) return makeReadyFuture(s.database);
    if (s.opening) return *s.opening;
    Future<std::shared_ptr<Database>> f;
    try {
        f = openDatabase();
    } catch (...) {
        return Future<std::shared_ptr<Database>>::failed(std::current_exception());
    }
    s.opening = f;
    return f
        .then([](const std::shared_ptr<Database>& db) {
            shared().database = db;
            shared().opening.reset();
            return db;
        })
        .catchError([](std::exception_ptr e) -> std::shared_ptr<Database> {
            shared().opening.reset();
            std::rethrow_exception(e);
        });
}

Future<void> DBHelper::clearDB() const {
    // Not asked for in this process: a file left by an earlier run may still
    // hold a member's rows, so it is opened and cleared; without a file
    // there is nothing to clear and nothing is created.
    if (noDatabaseAtAll()) return makeReadyFuture();
    return db()
        .then([](const std::shared_ptr<Database>& database) { return clearTables(database); })
        .catchError([](std::exception_ptr) {
            // Nothing to clear when the database cannot be opened.
        });
}

void DBHelper::setDamagedFileListener(DamagedFileListener listener) {
    shared().damagedFileListener = std::move(listener);
}

void DBHelper::setDirectoryForTest(std::optional<std::string> dir) { shared().directory = std::move(dir); }
void DBHelper::setUpgradeTimeLimitForTest(std::optional<Duration> limit) { shared().upgradeLimit = limit; }
void DBHelper::resetForTest() {
    Shared& s = shared();
    s.database.reset();
    s.opening.reset();
}

}  // namespace quorvane
