#pragma once
// The single local database of the client, "quorvane.db" at schema version
// 9. It creates no table of its own: the feature stores create theirs on
// first use. Any number of handles may be made; all of one container reach
// its one database (localDatabaseProvider).
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include <cstdint>

#include "platform/async/event_loop.h"
#include "platform/async/future.h"
#include "platform/state/provider_types.h"

namespace platform {
class Database;
struct DamagedDatabaseReport;
}

namespace quorvane {

struct LocalDatabase;

class DBHelper {
public:
    static constexpr int kVersion = 9;
    static constexpr const char* kFileName = "quorvane.db";

    // A handle on `database` (a container's, see dbHelperOf).
    explicit DBHelper(std::shared_ptr<LocalDatabase> database);

    // The open database, opening it on first use. A file SQLite finds
    // damaged (not a database, malformed, or an upgrade that fails that way
    // on every attempt) is set aside as "quorvane.db.corrupt-<UTC time>" and
    // a fresh one made. Any other failed open propagates; the next use tries
    // again.
    platform::Future<std::shared_ptr<platform::Database>> db() const;

    // Deletes every row of the feature tables that exist. Waits for an open
    // that is under way, and opens a file an earlier run left; does nothing
    // when there is no file. Never fails.
    platform::Future<void> clearDB() const;

    // The number of rows of each feature table that exists and holds any,
    // without opening a database that is not there. Fails when the file or a
    // table cannot be read: "nothing unsent" must never stand for "unknown".
    platform::Future<std::vector<std::pair<std::string, std::int64_t>>> featureRowCounts() const;

    // Hears of every damaged file set aside (on the loop).
    using DamagedFileListener = std::function<void(const platform::DamagedDatabaseReport&)>;

private:
    std::shared_ptr<LocalDatabase> database_;
};

// Where the database lives and how it opens.
struct LocalDatabaseSettings {
    std::optional<std::string> directory;                // the databases directory when none
    std::optional<platform::Duration> upgradeTimeLimit;  // 10 s when none
    DBHelper::DamagedFileListener onDamagedFileSetAside;
};

// One database: its settings, and (the handles' business) the open
// database once opened or the open under way.
struct LocalDatabase {
    explicit LocalDatabase(LocalDatabaseSettings settings = {}) : settings(std::move(settings)) {}
    const LocalDatabaseSettings settings;
    std::shared_ptr<platform::Database> open;
    std::optional<platform::Future<std::shared_ptr<platform::Database>>> opening;
    // Others who hear of a damaged file this database sets aside (after the
    // settings' listener); the answer removes it again.
    std::uint64_t addDamagedFileListener(DBHelper::DamagedFileListener listener);
    void removeDamagedFileListener(std::uint64_t id);
    std::map<std::uint64_t, DBHelper::DamagedFileListener> damagedFileListeners;

private:
    std::uint64_t lastListener_ = 0;
};

// The container's database (kept), in the databases directory; the start-up
// puts in one that reports damaged files, tests one in their own folder.
extern const platform::Provider<std::shared_ptr<LocalDatabase>> localDatabaseProvider;
DBHelper dbHelperOf(platform::ProviderContainer& container);

}  // namespace quorvane
