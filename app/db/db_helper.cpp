#include "app/db/db_helper.h"

#include <filesystem>

#include "platform/async/best_effort.h"
#include "platform/async/combinators.h"
#include "platform/async/errors.h"
#include "platform/db/database.h"
#include "platform/state/providers.h"

namespace quorvane {

using namespace platform;
using namespace std::chrono_literals;

namespace {

// Tables of an earlier design, dropped by the upgrade in this order.
const char* const kLegacyTables[] = {"case_treatments", "follows", "photos",   "treatments", "comments",
                                     "chat_rooms",      "messages", "postables", "users"};
// Feature tables emptied at sign-out, in this order.
const char* const kFeatureTables[] = {"cbde_drafts", "case_create_drafts"};

// Attempts of an upgrade that SQLite fails because the file is damaged.
constexpr int kUpgradeAttempts = 3;

Future<bool> upgrade(std::shared_ptr<Database> db, int oldVersion, int newVersion, Duration limit) {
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
                limit);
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

std::string databasePath(const LocalDatabaseSettings& settings) {
    std::string dir = settings.directory ? *settings.directory : DatabaseFactory::databasesDirectory();
    return dir + "/" + DBHelper::kFileName;
}

Future<std::shared_ptr<Database>> openDatabase(const std::shared_ptr<LocalDatabase>& home) {
    const LocalDatabaseSettings& settings = home->settings;
    DatabaseOpenOptions options;
    options.version = DBHelper::kVersion;
    options.onCreate = [](std::shared_ptr<Database>, int) { return makeReadyFuture(); };
    const Duration limit = settings.upgradeTimeLimit.value_or(10s);
    options.onUpgrade = [limit](std::shared_ptr<Database> db, int o, int n) { return upgrade(std::move(db), o, n, limit); };
    DBHelper::DamagedFileListener listener = settings.onDamagedFileSetAside;
    std::weak_ptr<LocalDatabase> weak = home;
    options.onDamagedFileSetAside = [listener, weak](const DamagedDatabaseReport& report) {
        if (listener) listener(report);
        auto held = weak.lock();
        if (!held) return;
        // A copy: a listener may remove itself as it hears.
        const auto heard = held->damagedFileListeners;
        for (const auto& [id, l] : heard)
            if (l) l(report);
    };
    return DatabaseFactory::open(databasePath(settings), options);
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

// Neither open nor on disk.
bool noDatabaseAtAll(const LocalDatabase& home) {
    if (home.open || home.opening) return false;
    try {
        return !std::filesystem::exists(databasePath(home.settings));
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

DBHelper::DBHelper(std::shared_ptr<LocalDatabase> database) : database_(std::move(database)) {}

std::uint64_t LocalDatabase::addDamagedFileListener(DBHelper::DamagedFileListener listener) {
    const std::uint64_t id = ++lastListener_;
    damagedFileListeners.emplace(id, std::move(listener));
    return id;
}

void LocalDatabase::removeDamagedFileListener(std::uint64_t id) { damagedFileListeners.erase(id); }

Future<std::vector<std::pair<std::string, std::int64_t>>> DBHelper::featureRowCounts() const {
    using Counts = std::vector<std::pair<std::string, std::int64_t>>;
    if (noDatabaseAtAll(*database_)) return makeReadyFuture(Counts{});
    return db().then([](const std::shared_ptr<Database>& database) { return countRows(database); });
}

Future<std::shared_ptr<Database>> DBHelper::db() const {
    LocalDatabase& home = *database_;
    if (home.open) return makeReadyFuture(home.open);
    if (home.opening) return *home.opening;
    Future<std::shared_ptr<Database>> f;
    try {
        f = openDatabase(database_);
    } catch (...) {
        return Future<std::shared_ptr<Database>>::failed(std::current_exception());
    }
    home.opening = f;
    std::shared_ptr<LocalDatabase> held = database_;
    return f
        .then([held](const std::shared_ptr<Database>& db) {
            held->open = db;
            held->opening.reset();
            return db;
        })
        .catchError([held](std::exception_ptr e) -> std::shared_ptr<Database> {
            held->opening.reset();
            std::rethrow_exception(e);
        });
}

Future<void> DBHelper::clearDB() const {
    // Not asked for in this process: a file left by an earlier run may still
    // hold a member's rows, so it is opened and cleared; without a file
    // there is nothing to clear and nothing is created.
    if (noDatabaseAtAll(*database_)) return makeReadyFuture();
    return db()
        .then([](const std::shared_ptr<Database>& database) { return clearTables(database); })
        .catchError([](std::exception_ptr) {
            // Nothing to clear when the database cannot be opened.
        });
}

const platform::Provider<std::shared_ptr<LocalDatabase>> localDatabaseProvider(
    "localDatabaseProvider", [](platform::Ref) { return std::make_shared<LocalDatabase>(); }, platform::Lifetime::kept);

DBHelper dbHelperOf(platform::ProviderContainer& container) {
    return DBHelper(platform::read(container, localDatabaseProvider));
}

}  // namespace quorvane
