#include "app/views/cbde/utils/cbde_draft_store.h"

#include <filesystem>
#include <stdexcept>
#include <vector>

#include "app/db/cbde_draft_rows.h"
#include "platform/db/database.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {

using platform::Database;
using platform::Future;
using platform::sqlArgs;
using Json = nlohmann::ordered_json;

namespace {

constexpr const char* kCbdeDraftCreate =
    "CREATE TABLE IF NOT EXISTS cbde_drafts ("
    "key TEXT PRIMARY KEY, response_json TEXT NOT NULL, updated_at INTEGER NOT NULL)";
constexpr const char* kCbdeDraftPut = "INSERT OR REPLACE INTO cbde_drafts (key, response_json, updated_at) VALUES (?1, ?2, ?3)";
constexpr const char* kCbdeDraftGet = "SELECT response_json FROM cbde_drafts WHERE key = ?1 LIMIT 1";
constexpr const char* kCbdeDraftDelete = "DELETE FROM cbde_drafts WHERE key = ?1";
// Which keys of the newest damaged copy set aside are settled here (read
// from it, or written here since). Not a feature table: it holds no unsent
// work and outlives the sign-out's clearing, so a key stays settled.
constexpr const char* kSetAsideReadsCreate =
    "CREATE TABLE IF NOT EXISTS cbde_set_aside_reads (copy TEXT NOT NULL, key TEXT NOT NULL, PRIMARY KEY (copy, key))";
constexpr const char* kSetAsideRead = "SELECT 1 AS settled FROM cbde_set_aside_reads WHERE copy = ?1 AND key = ?2";
constexpr const char* kSetAsideSettle = "INSERT OR IGNORE INTO cbde_set_aside_reads (copy, key) VALUES (?1, ?2)";
// Only the newest copy counts: marks of older ones go.
constexpr const char* kSetAsideForget = "DELETE FROM cbde_set_aside_reads WHERE copy <> ?1";
constexpr const char* kCbdeDraftAdd = "INSERT OR IGNORE INTO cbde_drafts (key, response_json, updated_at) VALUES (?1, ?2, ?3)";

// Databases whose table this process has made; by identity, so a file set
// aside and made anew gets its table again.
std::vector<std::weak_ptr<Database>>& cbdeDraftTables() {
    static std::vector<std::weak_ptr<Database>> tables;
    return tables;
}

bool cbdeDraftTableMade(const std::shared_ptr<Database>& db) {
    auto& tables = cbdeDraftTables();
    std::erase_if(tables, [](const auto& w) { return w.expired(); });
    for (const auto& w : tables)
        if (w.lock() == db) return true;
    return false;
}

// The newest damaged copy set aside from `db`, by file name.
std::optional<std::string> newestCopyName(const std::shared_ptr<Database>& db) {
    auto copy = platform::DatabaseFactory::newestSetAsideCopy(db->path());
    if (!copy) return std::nullopt;
    return std::filesystem::path(*copy).filename().string();
}

// The statement, and with a damaged copy beside the database, the note that
// the row is settled here, in one transaction.
Future<void> settledWrite(std::shared_ptr<Database> db, std::string row, std::string sql,
                          std::vector<platform::SqlValue> args) {
    const std::optional<std::string> copy = newestCopyName(db);
    if (!copy) {
        Future<void> plain = db->execute(std::move(sql), std::move(args));
        co_await std::move(plain);
        co_return;
    }
    Future<void> both = db->transaction([=](std::shared_ptr<platform::Transaction> txn) -> Future<void> {
        Future<void> written = txn->execute(sql, args);
        co_await std::move(written);
        Future<void> settled = txn->execute(kSetAsideSettle, sqlArgs(*copy, row));
        co_await std::move(settled);
        Future<void> forgotten = txn->execute(kSetAsideForget, sqlArgs(*copy));
        co_await std::move(forgotten);
    });
    co_await std::move(both);
}

}  // namespace

CbdeDraftStore::CbdeDraftStore(DatabaseSource database, const platform::Clock& clock)
    : database_(std::move(database)), clock_(clock) {}

CbdeDraftStore::CbdeDraftStore(DBHelper database, const platform::Clock& clock)
    : CbdeDraftStore([database] { return database.db(); }, clock) {}

std::string CbdeDraftStore::userScopedKey(const std::string& scope, const std::string& name, const std::string& userId) {
    return scope + "_" + userId + "_" + name;
}

Future<std::shared_ptr<Database>> CbdeDraftStore::db() const {
    Future<std::shared_ptr<Database>> opened = database_();
    std::shared_ptr<Database> db = co_await std::move(opened);
    if (!cbdeDraftTableMade(db)) {
        Future<void> created = db->execute(kCbdeDraftCreate);
        co_await std::move(created);
        Future<void> marks = db->execute(kSetAsideReadsCreate);
        co_await std::move(marks);
        cbdeDraftTables().push_back(db);
    }
    co_return db;
}

Future<std::optional<Json>> CbdeDraftStore::loadDraft(std::string key) {
    std::optional<std::string> text;
    try {
        Future<std::shared_ptr<Database>> opened = db();
        std::shared_ptr<Database> db = co_await std::move(opened);
        Future<platform::SqlResult> read = db->query(kCbdeDraftGet, sqlArgs(rowKey(key)));
        platform::SqlResult rows = co_await std::move(read);
        if (!rows.empty()) text = rows.text(0, "response_json");
    } catch (...) {
        // A table dropped under us is made again on the next call.
        cbdeDraftTables().clear();
        co_return std::nullopt;
    }
    if (!text || text->empty()) co_return std::nullopt;
    Json json = Json::parse(*text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) co_return std::nullopt;
    co_return json;
}

Future<void> CbdeDraftStore::saveDraft(std::string key, Json response) {
    try {
        Future<std::shared_ptr<Database>> opened = db();
        std::shared_ptr<Database> db = co_await std::move(opened);
        const std::int64_t now = clock_.now().millisecondsSinceEpoch();
        Future<void> written = db->execute(kCbdeDraftPut, sqlArgs(rowKey(key), response.dump(), now));
        co_await std::move(written);
    } catch (...) {
        cbdeDraftTables().clear();
    }
}

Future<void> CbdeDraftStore::clearDraft(std::string key) {
    try {
        Future<std::shared_ptr<Database>> opened = db();
        std::shared_ptr<Database> db = co_await std::move(opened);
        Future<void> deleted = db->execute(kCbdeDraftDelete, sqlArgs(rowKey(key)));
        co_await std::move(deleted);
    } catch (...) {
        cbdeDraftTables().clear();
    }
}

Future<std::optional<Json>> CbdeDraftStore::readEntry(std::string key) {
    std::optional<std::string> text;
    try {
        Future<std::shared_ptr<Database>> opened = db();
        std::shared_ptr<Database> db = co_await std::move(opened);
        Future<platform::SqlResult> read = db->query(kCbdeDraftGet, sqlArgs(rowKey(key)));
        platform::SqlResult rows = co_await std::move(read);
        if (!rows.empty()) text = rows.text(0, "response_json");
    } catch (...) {
        cbdeDraftTables().clear();
        throw;
    }
    if (!text || text->empty()) co_return std::nullopt;
    Json json = Json::parse(*text, nullptr, false);
    if (json.is_discarded()) throw std::runtime_error("the stored entry is not JSON");
    co_return json;
}

Future<bool> CbdeDraftStore::writeEntry(std::string key, Json value) {
    try {
        Future<std::shared_ptr<Database>> opened = db();
        std::shared_ptr<Database> db = co_await std::move(opened);
        const std::int64_t now = clock_.now().millisecondsSinceEpoch();
        Future<void> written = settledWrite(db, rowKey(key), kCbdeDraftPut, sqlArgs(rowKey(key), value.dump(), now));
        co_await std::move(written);
    } catch (...) {
        cbdeDraftTables().clear();
        co_return false;
    }
    co_return true;
}

Future<bool> CbdeDraftStore::deleteEntry(std::string key) {
    try {
        Future<std::shared_ptr<Database>> opened = db();
        std::shared_ptr<Database> db = co_await std::move(opened);
        Future<void> deleted = settledWrite(db, rowKey(key), kCbdeDraftDelete, sqlArgs(rowKey(key)));
        co_await std::move(deleted);
    } catch (...) {
        cbdeDraftTables().clear();
        co_return false;
    }
    co_return true;
}

Future<std::optional<Json>> CbdeDraftStore::adoptSetAsideEntry(std::string key) {
    const std::string row = rowKey(key);
    std::shared_ptr<Database> here;
    std::optional<std::string> copy;
    try {
        Future<std::shared_ptr<Database>> opened = db();
        here = co_await std::move(opened);
        copy = newestCopyName(here);
        if (!copy) co_return std::nullopt;
        Future<platform::SqlResult> marked = here->query(kSetAsideRead, sqlArgs(*copy, row));
        platform::SqlResult settled = co_await std::move(marked);
        if (!settled.empty()) co_return std::nullopt;
    } catch (...) {
        cbdeDraftTables().clear();
        throw;
    }
    std::optional<std::string> text;
    try {
        const std::string path = (std::filesystem::path(here->path()).parent_path() / *copy).string();
        Future<platform::SqlResult> reading = platform::DatabaseFactory::queryReadOnly(path, kCbdeDraftGet, sqlArgs(row));
        platform::SqlResult rows = co_await std::move(reading);
        if (!rows.empty()) text = rows.text(0, "response_json");
    } catch (...) {
        // A damaged copy may not give up this row: it has none to give.
        text.reset();
    }
    if (!text || text->empty()) co_return std::nullopt;
    Json json = Json::parse(*text, nullptr, false);
    if (json.is_discarded()) co_return std::nullopt;
    try {
        const std::int64_t now = clock_.now().millisecondsSinceEpoch();
        const std::string value = *text;
        const std::string name = *copy;
        Future<void> adopted = here->transaction([=](std::shared_ptr<platform::Transaction> txn) -> Future<void> {
            // A row written here meanwhile stays as it is.
            Future<void> added = txn->execute(kCbdeDraftAdd, sqlArgs(row, value, now));
            co_await std::move(added);
            Future<void> settled = txn->execute(kSetAsideSettle, sqlArgs(name, row));
            co_await std::move(settled);
            Future<void> forgotten = txn->execute(kSetAsideForget, sqlArgs(name));
            co_await std::move(forgotten);
        });
        co_await std::move(adopted);
    } catch (...) {
        cbdeDraftTables().clear();
        throw;
    }
    Future<std::optional<Json>> current = readEntry(key);
    co_return co_await std::move(current);
}

Future<void> CbdeDraftStore::purgeDraftsForUser(std::string userId) {
    if (userId.empty()) co_return;
    try {
        Future<std::shared_ptr<Database>> opened = db();
        std::shared_ptr<Database> db = co_await std::move(opened);
        Future<void> deleted = deleteCbdeDraftRowsOfMember(db, userId);
        co_await std::move(deleted);
    } catch (...) {
        cbdeDraftTables().clear();
    }
}

Future<std::int64_t> CbdeDraftStore::countForUser(std::string userId) {
    if (userId.empty()) co_return 0;
    Future<std::shared_ptr<Database>> opened = db();
    std::shared_ptr<Database> db = co_await std::move(opened);
    Future<std::int64_t> counted = countCbdeDraftRowsOfMember(db, userId);
    co_return co_await std::move(counted);
}

std::shared_ptr<CbdeDraftStore> cbdeDraftStoreOf(platform::ProviderContainer& container) {
    return std::make_shared<CbdeDraftStore>(dbHelperOf(container));
}

}  // namespace quorvane
