#include "app/views/cbde/utils/cbde_draft_store.h"

#include <stdexcept>
#include <vector>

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
// instr, not LIKE: "_" in every key would match any character.
constexpr const char* kCbdeDraftPurge = "DELETE FROM cbde_drafts WHERE instr(key, ?1) > 0";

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
        Future<void> written = db->execute(kCbdeDraftPut, sqlArgs(rowKey(key), value.dump(), now));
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
        Future<void> deleted = db->execute(kCbdeDraftDelete, sqlArgs(rowKey(key)));
        co_await std::move(deleted);
    } catch (...) {
        cbdeDraftTables().clear();
        co_return false;
    }
    co_return true;
}

Future<void> CbdeDraftStore::purgeDraftsForUser(std::string userId) {
    if (userId.empty()) co_return;
    try {
        Future<std::shared_ptr<Database>> opened = db();
        std::shared_ptr<Database> db = co_await std::move(opened);
        Future<void> deleted = db->execute(kCbdeDraftPurge, sqlArgs("_" + userId + "_"));
        co_await std::move(deleted);
    } catch (...) {
        cbdeDraftTables().clear();
    }
}

std::shared_ptr<CbdeDraftStore> cbdeDraftStoreOf(platform::ProviderContainer& container) {
    return std::make_shared<CbdeDraftStore>(dbHelperOf(container));
}

}  // namespace quorvane
