#include "app/db/cbde_draft_rows.h"

#include "platform/db/database.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {

using platform::Database;
using platform::Future;

namespace {

Future<std::vector<std::string>> memberRows(std::shared_ptr<Database> db, std::string memberId) {
    Future<platform::SqlResult> reading = db->query("SELECT key FROM cbde_drafts");
    platform::SqlResult rows = co_await std::move(reading);
    std::vector<std::string> keys;
    keys.reserve(rows.rows.size());
    for (std::size_t i = 0; i < rows.rows.size(); ++i)
        if (auto key = rows.text(i, "key")) keys.push_back(std::move(*key));
    co_return cbdeDraftRowsOfMember(keys, memberId);
}

}  // namespace

const std::vector<std::string>& cbdeDraftScopes() {
    static const std::vector<std::string> scopes{"self", "faculty", "calibration", "gradequeue"};
    return scopes;
}

std::vector<std::string> cbdeDraftRowsOfMember(const std::vector<std::string>& keys, const std::string& memberId) {
    std::vector<std::string> out;
    if (memberId.empty()) return out;
    std::vector<std::string> prefixes;
    for (const std::string& scope : cbdeDraftScopes()) prefixes.push_back("cbde_draft_" + scope + "_" + memberId + "_");
    for (const std::string& key : keys)
        for (const std::string& prefix : prefixes)
            if (key.starts_with(prefix)) {
                out.push_back(key);
                break;
            }
    return out;
}

Future<void> deleteCbdeDraftRowsOfMember(std::shared_ptr<Database> db, std::string memberId) {
    if (memberId.empty()) co_return;
    Future<std::vector<std::string>> finding = memberRows(db, memberId);
    std::vector<std::string> keys = co_await std::move(finding);
    if (keys.empty()) co_return;
    std::string sql = "DELETE FROM cbde_drafts WHERE key IN (";
    std::vector<platform::SqlValue> args;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        sql += i ? ", ?" : "?";
        args.emplace_back(std::move(keys[i]));
    }
    sql += ")";
    Future<void> deleted = db->execute(std::move(sql), std::move(args));
    co_await std::move(deleted);
}

Future<std::int64_t> countCbdeDraftRowsOfMember(std::shared_ptr<Database> db, std::string memberId) {
    if (memberId.empty()) co_return 0;
    Future<std::vector<std::string>> finding = memberRows(db, memberId);
    std::vector<std::string> keys = co_await std::move(finding);
    co_return static_cast<std::int64_t>(keys.size());
}

}  // namespace quorvane
