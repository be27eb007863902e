#pragma once
// An SQLite database reached from the event loop: every statement runs on
// the database's own thread and answers on the loop. Statements take their
// values as bound parameters; SQL text is fixed by the caller's code.
//
// Statements on one database run one at a time in the order asked. A
// transaction holds the database for its body: statements asked outside the
// transaction meanwhile wait until it ends. The body must go through the
// Transaction it is given (asking the Database itself would wait forever).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/future.h"
#include "platform/async/worker_pool.h"
#include "platform/db/sqlite.h"

namespace platform {

class Database;

// The statements of one transaction. After the transaction ended (committed,
// rolled back or timed out) every call fails.
class Transaction {
public:
    Future<void> execute(std::string sql, std::vector<SqlValue> args = {});
    Future<SqlResult> query(std::string sql, std::vector<SqlValue> args = {});
    Future<std::int64_t> insert(std::string sql, std::vector<SqlValue> args = {});
    Future<int> update(std::string sql, std::vector<SqlValue> args = {});
    bool active() const { return active_; }

    explicit Transaction(std::shared_ptr<Database> db) : db_(std::move(db)) {}

private:
    friend class Database;
    void ensureActive() const;
    std::shared_ptr<Database> db_;
    bool active_ = true;
    bool timedOut_ = false;
};

class Database : public std::enable_shared_from_this<Database> {
public:
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const std::string& path() const { return path_; }

    Future<void> execute(std::string sql, std::vector<SqlValue> args = {});
    Future<SqlResult> query(std::string sql, std::vector<SqlValue> args = {});
    // Answers the new row's id.
    Future<std::int64_t> insert(std::string sql, std::vector<SqlValue> args = {});
    // Answers the number of rows changed.
    Future<int> update(std::string sql, std::vector<SqlValue> args = {});
    Future<int> userVersion();

    // Begins, runs `body`, commits when it succeeds and rolls back when it
    // fails. With a time limit, a body that has not finished in time is
    // rolled back and the transaction fails with TimeoutError("Transaction
    // timed out").
    using TransactionBody = std::function<Future<void>(std::shared_ptr<Transaction>)>;
    Future<void> transaction(TransactionBody body, std::optional<Duration> limit = std::nullopt);

    // Internal: made by DatabaseFactory.
    struct Core {
        std::unique_ptr<SqliteConnection> connection;
    };
    Database(std::string path, std::shared_ptr<Core> core, std::unique_ptr<WorkerPool> worker);

    // Runs `job(connection)` on the database thread, without waiting for the
    // database's turn (internal; used by the factory and transactions).
    template <class F>
    auto onThread(F job) -> Future<std::invoke_result_t<F&, SqliteConnection&>> {
        auto core = core_;
        return worker_->run([core, job]() mutable {
            if (!core->connection) throw SqliteError(21 /* SQLITE_MISUSE */, "the database is closed");
            return job(*core->connection);
        });
    }

    // Takes its turn after the statements already asked for, then closes the
    // file; every later statement fails. For the program's shutdown.
    Future<void> close();

    template <class F>
    auto onCore(F job) -> Future<std::invoke_result_t<F&, Core&>> {
        auto core = core_;
        return worker_->run([core, job]() mutable { return job(*core); });
    }

private:
    friend class Transaction;
    Future<void> acquire();
    void release();
    template <class F>
    static auto locked(std::shared_ptr<Database> self, F job) -> Future<std::invoke_result_t<F&, SqliteConnection&>>;
    static Future<void> runTransaction(std::shared_ptr<Database> self, TransactionBody body, std::optional<Duration> limit);
    static Future<void> closeInTurn(std::shared_ptr<Database> self);

    std::string path_;
    std::shared_ptr<Core> core_;
    std::unique_ptr<WorkerPool> worker_;
    bool busy_ = false;
    std::vector<Promise<void>> waiting_;
};

// A damaged file that an open moved out of the way before making a fresh one.
struct DamagedDatabaseReport {
    std::string path;
    // "<file>.corrupt-<UTC time>"; its journal, when there was one, beside it
    // with the journal's suffix.
    std::string setAsidePath;
    // The result code SQLite gave (extended).
    int sqliteCode = 0;
};

struct DatabaseOpenOptions {
    // The schema version to bring the file to; 0 leaves the version alone.
    int version = 0;
    // A file without a version (a new one); the version is stored afterwards.
    std::function<Future<void>(std::shared_ptr<Database>, int version)> onCreate{};
    // A file with a lower version. Answer true to store the new version;
    // false keeps the old one, so the next open tries again. A thrown error
    // fails the open. A file with a higher version is opened unchanged.
    std::function<Future<bool>(std::shared_ptr<Database>, int oldVersion, int newVersion)> onUpgrade{};
    // When set, the file is checked as it opens, and a file SQLite finds
    // damaged (not a database, malformed; also an SqliteError of that kind
    // thrown by onUpgrade) is renamed aside with its journal, 0600, and a
    // fresh file is made in its place; then this is called on the loop. A
    // file that cannot be opened for any other reason (access, a full disk,
    // a symbolic link) is left where it is and the open fails.
    std::function<void(const DamagedDatabaseReport&)> onDamagedFileSetAside{};
};

class DatabaseFactory {
public:
    // $XDG_DATA_HOME/quorvane/databases ($HOME/.local/share when unset, empty
    // or relative), created 0700 when missing and kept 0700.
    static std::string databasesDirectory();

    // Opens `path` (created 0600 when missing, kept 0600; never through a
    // symbolic link) and brings it to the version asked. A path is opened
    // once at a time: callers that ask while it opens, or while it is open,
    // get the same database. A failed open is forgotten, so the next call
    // tries again.
    static Future<std::shared_ptr<Database>> open(std::string path, DatabaseOpenOptions options = {});
    // Closes every open database (see Database::close) and forgets them.
    static Future<void> closeAll();

    // The newest damaged copy set aside from `path` ("<path>.corrupt-<UTC
    // time>", with "-<n>" when set aside more than once in a second); none
    // when there is none. Journals beside a copy are not copies.
    static std::optional<std::string> newestSetAsideCopy(const std::string& path);
    // One query on `path` opened read-only as an unchanging file, on a
    // thread of its own: neither the file nor anything beside it is written.
    static Future<SqlResult> queryReadOnly(std::string path, std::string sql, std::vector<SqlValue> args = {});
};

}  // namespace platform
