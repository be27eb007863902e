#include "app/repositories/cases/case_draft_store.h"

#include <nlohmann/json.hpp>

#include "app/db/db_helper.h"
#include "platform/db/database.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {

using platform::Database;
using platform::Future;
using platform::sqlArgs;
using Json = nlohmann::ordered_json;

namespace {

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS case_create_drafts ("
    "key TEXT PRIMARY KEY, draft_json TEXT NOT NULL, updated_at INTEGER NOT NULL)";
constexpr const char* kPut = "INSERT OR REPLACE INTO case_create_drafts (key, draft_json, updated_at) VALUES (?1, ?2, ?3)";
constexpr const char* kGet = "SELECT draft_json FROM case_create_drafts WHERE key = ?1 LIMIT 1";
constexpr const char* kDelete = "DELETE FROM case_create_drafts WHERE key = ?1";
// An exact prefix: LIKE would let "_" (in every prefix) and "%" match
// other members' rows.
constexpr const char* kDeletePrefix = "DELETE FROM case_create_drafts WHERE substr(key, 1, length(?1)) = ?1";
constexpr const char* kDeletePrefixBefore =
    "DELETE FROM case_create_drafts WHERE substr(key, 1, length(?1)) = ?1 AND updated_at < ?2";

constexpr const char* kUploadKeyStart = "case_upload_";
constexpr std::int64_t kUploadLifetimeMs = CaseUploadRecord::kLifetimeSeconds * 1000;

// Databases whose table this process has made sure of; by identity, so a
// database opened anew (after a reset or a damaged file) is checked again.
struct EnsuredTables {
    std::vector<std::weak_ptr<Database>> databases;

    bool has(const std::shared_ptr<Database>& db) {
        std::erase_if(databases, [](const auto& w) { return w.expired(); });
        for (const auto& w : databases) {
            if (w.lock() == db) return true;
        }
        return false;
    }
    void add(const std::shared_ptr<Database>& db) { databases.push_back(db); }
    void forget(const std::shared_ptr<Database>& db) {
        std::erase_if(databases, [&](const auto& w) { return w.expired() || w.lock() == db; });
    }
};

EnsuredTables& ensuredTables() {
    static EnsuredTables tables;
    return tables;
}

Future<void> ensureTable(std::shared_ptr<Database> db) {
    if (ensuredTables().has(db)) co_return;
    Future<void> created = db->execute(kCreateTable);
    co_await std::move(created);
    ensuredTables().add(db);
}

std::optional<Json> decoded(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    Json json = Json::parse(*text, nullptr, false);
    if (json.is_discarded()) return std::nullopt;
    return json;
}

}  // namespace

SqlboxCaseDraftStore::SqlboxCaseDraftStore(DatabaseSource database, const platform::Clock& clock)
    : database_(std::move(database)), clock_(clock) {}

SqlboxCaseDraftStore::SqlboxCaseDraftStore(DBHelper database, const platform::Clock& clock)
    : SqlboxCaseDraftStore([database] { return database.db(); }, clock) {}

std::string SqlboxCaseDraftStore::draftKey(const std::string& memberId) { return "case_draft_" + memberId; }
std::string SqlboxCaseDraftStore::uploadPrefix(const std::string& memberId) {
    return kUploadKeyStart + memberId + "_";
}
std::string SqlboxCaseDraftStore::uploadKey(const std::string& memberId, const std::string& caseId) {
    return uploadPrefix(memberId) + caseId;
}

Future<std::shared_ptr<Database>> SqlboxCaseDraftStore::db() const {
    Future<std::shared_ptr<Database>> opened = database_();
    std::shared_ptr<Database> db = co_await std::move(opened);
    Future<void> ensured = ensureTable(db);
    try {
        co_await std::move(ensured);
    } catch (...) {
        ensuredTables().forget(db);
        throw;
    }
    co_return db;
}

Future<bool> SqlboxCaseDraftStore::put(std::string key, std::string json) {
    try {
        Future<std::shared_ptr<Database>> opened = db();
        std::shared_ptr<Database> db = co_await std::move(opened);
        const std::int64_t now = clock_.now().millisecondsSinceEpoch();
        Future<void> written = db->execute(kPut, sqlArgs(key, json, now));
        co_await std::move(written);
        co_return true;
    } catch (...) {
        // A table dropped under us is made again on the next call.
        ensuredTables().databases.clear();
    }
    co_return false;
}

Future<std::optional<std::string>> SqlboxCaseDraftStore::get(std::string key) {
    try {
        Future<std::shared_ptr<Database>> opened = db();
        std::shared_ptr<Database> db = co_await std::move(opened);
        Future<platform::SqlResult> read = db->query(kGet, sqlArgs(key));
        platform::SqlResult rows = co_await std::move(read);
        if (rows.empty()) co_return std::nullopt;
        co_return rows.text(0, "draft_json");
    } catch (...) {
        ensuredTables().databases.clear();
    }
    co_return std::nullopt;
}

Future<void> SqlboxCaseDraftStore::remove(std::string key) {
    try {
        Future<std::shared_ptr<Database>> opened = db();
        std::shared_ptr<Database> db = co_await std::move(opened);
        Future<void> deleted = db->execute(kDelete, sqlArgs(key));
        co_await std::move(deleted);
    } catch (...) {
        ensuredTables().databases.clear();
    }
}

Future<void> SqlboxCaseDraftStore::removeByPrefix(std::string prefix, std::optional<std::int64_t> writtenBefore) {
    try {
        Future<std::shared_ptr<Database>> opened = db();
        std::shared_ptr<Database> db = co_await std::move(opened);
        Future<void> deleted = writtenBefore ? db->execute(kDeletePrefixBefore, sqlArgs(prefix, *writtenBefore))
                                             : db->execute(kDeletePrefix, sqlArgs(prefix));
        co_await std::move(deleted);
    } catch (...) {
        ensuredTables().databases.clear();
    }
}

Future<bool> SqlboxCaseDraftStore::save(std::string memberId, CaseDraft draft) {
    if (memberId.empty()) return platform::makeReadyFuture(false);
    return put(draftKey(memberId), draft.toJson().dump());
}

Future<std::optional<CaseDraft>> SqlboxCaseDraftStore::load(std::string memberId) {
    if (memberId.empty()) co_return std::nullopt;
    Future<std::optional<std::string>> read = get(draftKey(memberId));
    std::optional<Json> json = decoded(co_await std::move(read));
    if (!json) co_return std::nullopt;
    co_return CaseDraft::fromJson(*json);
}

Future<void> SqlboxCaseDraftStore::clear(std::string memberId) {
    if (memberId.empty()) return platform::makeReadyFuture();
    return remove(draftKey(memberId));
}

Future<bool> SqlboxCaseDraftStore::saveUploadRecord(std::string memberId, CaseUploadRecord record) {
    if (memberId.empty()) return platform::makeReadyFuture(false);
    return put(uploadKey(memberId, record.caseId), record.toJson().dump());
}

Future<std::optional<CaseUploadRecord>> SqlboxCaseDraftStore::loadUploadRecord(std::string memberId,
                                                                               std::string caseId) {
    if (memberId.empty()) co_return std::nullopt;
    Future<std::optional<std::string>> read = get(uploadKey(memberId, caseId));
    std::optional<Json> json = decoded(co_await std::move(read));
    if (!json) co_return std::nullopt;
    std::optional<CaseUploadRecord> record = CaseUploadRecord::fromJson(*json);
    if (record && record->isExpired(clock_)) {
        Future<void> cleared = clearUploadRecord(memberId, caseId);
        co_await std::move(cleared);
        co_return std::nullopt;
    }
    co_return record;
}

Future<void> SqlboxCaseDraftStore::clearUploadRecord(std::string memberId, std::string caseId) {
    if (memberId.empty()) return platform::makeReadyFuture();
    return remove(uploadKey(memberId, caseId));
}

Future<void> SqlboxCaseDraftStore::purgeExpiredUploadRecords() {
    const std::int64_t cutoff = clock_.now().millisecondsSinceEpoch() - kUploadLifetimeMs;
    return removeByPrefix(kUploadKeyStart, cutoff);
}

Future<void> SqlboxCaseDraftStore::purgeForUser(std::string memberId) {
    if (memberId.empty()) co_return;
    Future<void> cleared = clear(memberId);
    co_await std::move(cleared);
    Future<void> records = removeByPrefix(uploadPrefix(memberId), std::nullopt);
    co_await std::move(records);
}

std::shared_ptr<CaseDraftStore> caseDraftStore(DBHelper database) {
    return std::make_shared<SqlboxCaseDraftStore>(std::move(database));
}

}  // namespace quorvane
