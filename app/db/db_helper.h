#pragma once
// The single local database of the client, "quorvane.db" at schema version
// 9. It creates no table of its own: the feature stores create theirs on
// first use. Any number of handles may be made; all reach the one database
// of the process.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include <cstdint>

#include "platform/async/event_loop.h"
#include "platform/async/future.h"

namespace platform {
class Database;
struct DamagedDatabaseReport;
}

namespace quorvane {

class DBHelper {
public:
    static constexpr int kVersion = 9;
    static constexpr const char* kFileName = "quorvane.db";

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

    // Hears of every damaged file set aside (on the loop). Set by the
    // start-up before anything opens the database.
    using DamagedFileListener = std::function<void(const platform::DamagedDatabaseReport&)>;
    static void setDamagedFileListener(DamagedFileListener listener);

    // Tests: where the file lives (default: the databases directory), the
    // upgrade's time limit, and forgetting the process-wide database.
    static void setDirectoryForTest(std::optional<std::string> dir);
    static void setUpgradeTimeLimitForTest(std::optional<platform::Duration> limit);
    static void resetForTest();
};

}  // namespace quorvane
