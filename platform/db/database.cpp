#include "platform/db/database.h"

#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <tuple>

#include "platform/async/best_effort.h"
#include "platform/async/combinators.h"
#include "platform/async/errors.h"
#include "platform/fs/set_aside.h"

namespace platform {

// ---------------------------------------------------------------------------
// Database

Database::Database(std::string path, std::shared_ptr<Core> core, std::unique_ptr<WorkerPool> worker)
    : path_(std::move(path)), core_(std::move(core)), worker_(std::move(worker)) {}

Database::~Database() {
    // Lets queued statements finish, then closes the file on this thread.
    worker_.reset();
    core_.reset();
}

Future<void> Database::close() { return closeInTurn(shared_from_this()); }

Future<void> Database::closeInTurn(std::shared_ptr<Database> self) {
    auto pendingTurn = self->acquire();
    co_await std::move(pendingTurn);
    auto pendingClose = self->onCore([](Core& core) { core.connection.reset(); });
    std::exception_ptr error;
    try {
        co_await std::move(pendingClose);
    } catch (...) {
        error = std::current_exception();
    }
    self->release();
    if (error) std::rethrow_exception(error);
}

Future<void> Database::acquire() {
    if (!busy_) {
        busy_ = true;
        return makeReadyFuture();
    }
    Promise<void> p;
    waiting_.push_back(p);
    return p.future();
}

void Database::release() {
    if (waiting_.empty()) {
        busy_ = false;
        return;
    }
    Promise<void> next = waiting_.front();
    waiting_.erase(waiting_.begin());
    next.setValue();  // stays busy: the turn passes on
}

template <class F>
auto Database::locked(std::shared_ptr<Database> self, F job) -> Future<std::invoke_result_t<F&, SqliteConnection&>> {
    using R = std::invoke_result_t<F&, SqliteConnection&>;
    auto pendingAcquire = self->acquire();
    co_await std::move(pendingAcquire);
    std::exception_ptr error;
    std::optional<detail::Stored<R>> value;
    try {
        if constexpr (std::is_void_v<R>) {
            auto pendingOnThread = self->onThread(std::move(job));
            co_await std::move(pendingOnThread);
            value.emplace();
        } else {
            auto pendingOnThread = self->onThread(std::move(job));
            value.emplace(co_await std::move(pendingOnThread));
        }
    } catch (...) {
        error = std::current_exception();
    }
    self->release();
    if (error) std::rethrow_exception(error);
    if constexpr (!std::is_void_v<R>) co_return std::move(*value);
}

Future<void> Database::execute(std::string sql, std::vector<SqlValue> args) {
    return locked(shared_from_this(), [sql, args](SqliteConnection& c) { c.execute(sql, args); });
}

Future<SqlResult> Database::query(std::string sql, std::vector<SqlValue> args) {
    return locked(shared_from_this(), [sql, args](SqliteConnection& c) { return c.query(sql, args); });
}

Future<std::int64_t> Database::insert(std::string sql, std::vector<SqlValue> args) {
    return locked(shared_from_this(), [sql, args](SqliteConnection& c) {
        c.execute(sql, args);
        return c.lastInsertRowId();
    });
}

Future<int> Database::update(std::string sql, std::vector<SqlValue> args) {
    return locked(shared_from_this(), [sql, args](SqliteConnection& c) {
        c.execute(sql, args);
        return c.changes();
    });
}

Future<int> Database::userVersion() {
    return locked(shared_from_this(), [](SqliteConnection& c) { return c.userVersion(); });
}

Future<void> Database::transaction(TransactionBody body, std::optional<Duration> limit) {
    return runTransaction(shared_from_this(), std::move(body), limit);
}

Future<void> Database::runTransaction(std::shared_ptr<Database> self, TransactionBody body,
                                      std::optional<Duration> limit) {
    auto pendingAcquire = self->acquire();
    co_await std::move(pendingAcquire);
    std::exception_ptr error;
    try {
        auto pendingOnThread = self->onThread([](SqliteConnection& c) { c.execute("BEGIN IMMEDIATE"); });
        co_await std::move(pendingOnThread);
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        self->release();
        std::rethrow_exception(error);
    }

    auto txn = std::make_shared<Transaction>(self);
    Promise<void> outcome;
    TimerHandle timer;
    if (limit) {
        std::weak_ptr<Transaction> weakTxn = txn;
        auto core = self->core_;
        timer = EventLoop::current().postDelayed(*limit, [outcome, weakTxn, core]() mutable {
            if (auto t = weakTxn.lock()) {
                t->timedOut_ = true;
                t->active_ = false;
            }
            // Stops a statement of the body that is running now.
            if (core->connection) core->connection->interrupt();
            outcome.setError(std::make_exception_ptr(TimeoutError("Transaction timed out")));
        });
    }
    // The body (a coroutine lambda, perhaps) is kept until its coroutine has
    // finished, even when the transaction timed out before.
    auto keptBody = std::make_shared<TransactionBody>(std::move(body));
    Future<void> ran;
    try {
        ran = (*keptBody)(txn);
    } catch (...) {
        ran = Future<void>::failed(std::current_exception());
    }
    ran.onResult([outcome, keptBody](const std::monostate*, std::exception_ptr e) mutable {
        if (e)
            outcome.setError(e);
        else
            outcome.setValue();
    });
    try {
        auto pendingFuture = outcome.future();
        co_await std::move(pendingFuture);
    } catch (...) {
        error = std::current_exception();
    }
    timer.cancel();
    txn->active_ = false;
    if (!error) {
        try {
            auto pendingOnThread = self->onThread([](SqliteConnection& c) { c.execute("COMMIT"); });
            co_await std::move(pendingOnThread);
        } catch (...) {
            error = std::current_exception();
        }
    }
    if (error) {
        // The transaction's own failure is what the caller hears of.
        auto rolledBack = settled("transaction rollback", [&] {
            return self->onThread([](SqliteConnection& c) {
                if (c.inTransaction()) c.execute("ROLLBACK");
            });
        });
        co_await std::move(rolledBack);
    }
    self->release();
    if (error) std::rethrow_exception(error);
}

// ---------------------------------------------------------------------------
// Transaction

void Transaction::ensureActive() const {
    if (timedOut_) throw TimeoutError("Transaction timed out");
    if (!active_) throw std::logic_error("the transaction has ended");
}

Future<void> Transaction::execute(std::string sql, std::vector<SqlValue> args) {
    ensureActive();
    return db_->onThread([sql, args](SqliteConnection& c) { c.execute(sql, args); });
}

Future<SqlResult> Transaction::query(std::string sql, std::vector<SqlValue> args) {
    ensureActive();
    return db_->onThread([sql, args](SqliteConnection& c) { return c.query(sql, args); });
}

Future<std::int64_t> Transaction::insert(std::string sql, std::vector<SqlValue> args) {
    ensureActive();
    return db_->onThread([sql, args](SqliteConnection& c) {
        c.execute(sql, args);
        return c.lastInsertRowId();
    });
}

Future<int> Transaction::update(std::string sql, std::vector<SqlValue> args) {
    ensureActive();
    return db_->onThread([sql, args](SqliteConnection& c) {
        c.execute(sql, args);
        return c.changes();
    });
}

// ---------------------------------------------------------------------------
// DatabaseFactory

namespace {

std::string dataHome() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    std::string h = home && home[0] ? home : "";
    if (h.empty()) {
        if (const passwd* pw = getpwuid(getuid())) h = pw->pw_dir ? pw->pw_dir : "";
    }
    return h + "/.local/share";
}

void makePrivateDir(const std::string& dir) {
    struct stat st {};
    if (lstat(dir.c_str(), &st) != 0) {
        if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
            throw std::runtime_error("cannot create " + dir + ": " + std::strerror(errno));
        return;
    }
    if (!S_ISDIR(st.st_mode)) throw std::runtime_error(dir + " is not a directory");
    if ((st.st_mode & 0077) != 0 && st.st_uid == getuid()) chmod(dir.c_str(), 0700);
}

void makeParents(const std::string& dir) {
    // Only the levels above ours that are missing; existing ones are left as they are.
    std::size_t pos = 1;
    while ((pos = dir.find('/', pos)) != std::string::npos) {
        std::string part = dir.substr(0, pos);
        struct stat st {};
        if (stat(part.c_str(), &st) != 0) mkdir(part.c_str(), 0700);
        ++pos;
    }
}

// Creates the file 0600 (or tightens it to 0600); refuses a symbolic link.
void preparePrivateFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) throw SqliteError(14 /* SQLITE_CANTOPEN */, "open " + path + ": " + std::strerror(errno));
    struct stat st {};
    if (fstat(fd, &st) == 0 && (st.st_mode & 0777) != 0600) fchmod(fd, 0600);
    ::close(fd);
}

struct Registry {
    std::map<std::string, Future<std::shared_ptr<Database>>> opening;
    std::map<std::string, std::weak_ptr<Database>> open;
};
Registry& registry() {
    static Registry r;
    return r;
}

Future<std::shared_ptr<Database>> bringToVersion(std::shared_ptr<Database> db, int old, DatabaseOpenOptions options) {
    if (options.version > 0 && old != options.version) {
        bool store = false;
        if (old == 0) {
            if (options.onCreate) {
                auto pendingCreate = options.onCreate(db, options.version);
                co_await std::move(pendingCreate);
            }
            store = true;
        } else if (old < options.version) {
            if (options.onUpgrade) {
                auto pendingUpgrade = options.onUpgrade(db, old, options.version);
                store = co_await std::move(pendingUpgrade);
            } else {
                store = true;
            }
        }
        if (store) {
            int v = options.version;
            auto pendingOnThread = db->onThread([v](SqliteConnection& c) { c.setUserVersion(v); });
            co_await std::move(pendingOnThread);
        }
    }
    co_return db;
}

// Throws when SQLite finds the file damaged; reads every page of the tables
// and indexes, which for the local stores' size is quick.
void checkIntact(SqliteConnection& c) {
    SqlResult r = c.query("PRAGMA quick_check(1)");
    const std::string* verdict = r.rows.size() == 1 && r.rows[0].size() == 1 ? std::get_if<std::string>(&r.rows[0][0])
                                                                               : nullptr;
    if (!verdict || *verdict != "ok") throw SqliteError(SQLITE_CORRUPT, "quick_check: the file is malformed");
}

std::optional<int> damageOf(const std::exception_ptr& e) {
    if (auto* error = errorAs<SqliteError>(e); error && error->damagedFile()) return error->code();
    return std::nullopt;
}

void keepPrivate(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    ::fchmod(fd, 0600);
    ::close(fd);
}

// The files SQLite keeps beside a database. They go with it: a journal left
// beside a fresh file would be played back into it, or deleted.
const char* const kJournalSuffixes[] = {"-journal", "-wal", "-shm"};

// Moves a damaged file and its journals out of the way, under a name no other
// file has, and keeps them 0600. Nothing is deleted. Answers where the file
// went; empty when it, or one of its journals, could not be moved.
std::string setAsideDamaged(const std::string& path, const std::string& stamp) {
    std::string target = setAsideCorrupt(path, stamp);
    if (target.empty()) return {};
    keepPrivate(target);
    bool moved = true;
    for (const char* suffix : kJournalSuffixes) {
        struct stat st {};
        if (::lstat((path + suffix).c_str(), &st) != 0) continue;
        if (renameNoReplace(path + suffix, target + suffix))
            keepPrivate(target + suffix);
        else
            moved = false;
    }
    return moved ? target : std::string();
}

// Opens the file; with recovery, a damaged one is set aside and a fresh one
// opened instead (once).
Future<std::shared_ptr<Database>> doOpen(std::string path, DatabaseOpenOptions options, bool recover) {
    auto db = std::make_shared<Database>(path, std::make_shared<Database::Core>(), std::make_unique<WorkerPool>(1));
    bool check = recover && options.onDamagedFileSetAside;
    std::exception_ptr failure;
    try {
        auto connected = db->onCore([path, check](Database::Core& core) {
            preparePrivateFile(path);
            core.connection = std::make_unique<SqliteConnection>(path);
            if (check) checkIntact(*core.connection);
            return core.connection->userVersion();
        });
        int old = co_await std::move(connected);
        auto brought = bringToVersion(db, old, options);
        co_await std::move(brought);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return db;

    std::optional<int> damage = check ? damageOf(failure) : std::nullopt;
    std::string stamp = utcFileStamp(EventLoop::current().wallNow());
    // The connection is closed before its file moves.
    auto closed = db->onCore([path, stamp, damage](Database::Core& core) {
        core.connection.reset();
        return damage ? setAsideDamaged(path, stamp) : std::string();
    });
    std::string aside = co_await std::move(closed);
    if (aside.empty()) std::rethrow_exception(failure);
    // The report never keeps the fresh file from opening.
    bestEffort("damaged file report", [&] { options.onDamagedFileSetAside(DamagedDatabaseReport{path, aside, *damage}); });
    auto fresh = doOpen(path, options, false);
    co_return co_await std::move(fresh);
}

}  // namespace

std::string DatabaseFactory::databasesDirectory() {
    std::string base = dataHome();
    makeParents(base + "/");
    std::string app = base + "/quorvane";
    makePrivateDir(app);
    std::string dir = app + "/databases";
    makePrivateDir(dir);
    return dir;
}

Future<std::shared_ptr<Database>> DatabaseFactory::open(std::string path, DatabaseOpenOptions options) {
    Registry& reg = registry();
    auto live = reg.open.find(path);
    if (live != reg.open.end()) {
        if (auto db = live->second.lock()) return makeReadyFuture(db);
        reg.open.erase(live);
    }
    auto pending = reg.opening.find(path);
    if (pending != reg.opening.end()) return pending->second;
    Future<std::shared_ptr<Database>> f = doOpen(path, std::move(options), true);
    reg.opening.emplace(path, f);
    return f.then([path](const std::shared_ptr<Database>& db) {
                 Registry& r = registry();
                 r.opening.erase(path);
                 r.open[path] = db;
                 return db;
             })
        .catchError([path](std::exception_ptr e) -> std::shared_ptr<Database> {
            registry().opening.erase(path);
            std::rethrow_exception(e);
        });
}

Future<void> DatabaseFactory::closeAll() {
    Registry& reg = registry();
    std::vector<Future<void>> closing;
    for (auto& [path, weak] : reg.open)
        if (auto db = weak.lock()) closing.push_back(db->close());
    reg.open.clear();
    return allSettled(std::move(closing));
}

namespace {

// The stamp and the count of "<stem>.corrupt-<stamp>[-<n>]"; none for any
// other name (a journal's included).
std::optional<std::pair<std::string, long>> setAsideRank(const std::string& name, const std::string& stem) {
    const std::string prefix = stem + ".corrupt-";
    constexpr std::size_t kStamp = 16;  // 20261215T152500Z
    if (name.size() < prefix.size() + kStamp || name.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    const std::string stamp = name.substr(prefix.size(), kStamp);
    if (stamp[8] != 'T' || stamp[15] != 'Z') return std::nullopt;
    for (std::size_t i = 0; i < kStamp; ++i)
        if (i != 8 && i != 15 && !std::isdigit(static_cast<unsigned char>(stamp[i]))) return std::nullopt;
    const std::string rest = name.substr(prefix.size() + kStamp);
    if (rest.empty()) return std::pair{stamp, 0L};
    if (rest.size() < 2 || rest.size() > 5 || rest[0] != '-') return std::nullopt;
    for (std::size_t i = 1; i < rest.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(rest[i]))) return std::nullopt;
    return std::pair{stamp, std::stol(rest.substr(1))};
}

}  // namespace

std::optional<std::string> DatabaseFactory::newestSetAsideCopy(const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path file(path);
    const std::string stem = file.filename().string();
    std::optional<std::pair<std::string, long>> best;
    std::optional<std::string> found;
    std::error_code ec;
    for (fs::directory_iterator it(file.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        auto rank = setAsideRank(name, stem);
        if (!rank || !it->is_regular_file(ec)) continue;
        if (!best || *rank > *best) {
            best = rank;
            found = it->path().string();
        }
    }
    return found;
}

Future<SqlResult> DatabaseFactory::queryReadOnly(std::string path, std::string sql, std::vector<SqlValue> args) {
    auto db = std::make_shared<Database>(path, std::make_shared<Database::Core>(), std::make_unique<WorkerPool>(1));
    auto reading = db->onCore([path, sql, args](Database::Core&) {
        SqliteConnection connection(path, SqliteConnection::Mode::readOnly);
        return connection.query(sql, args);
    });
    SqlResult rows = co_await std::move(reading);
    co_return rows;
}

}  // namespace platform
