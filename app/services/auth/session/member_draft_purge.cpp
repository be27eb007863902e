#include "app/services/auth/session/member_draft_purge.h"

#include <memory>

#include "app/db/db_helper.h"
#include "app/repositories/cases/case_draft_store.h"
#include "platform/db/database.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {

using platform::Database;
using platform::Future;
using platform::sqlArgs;

namespace {

platform::Future<bool> tableExists(std::shared_ptr<Database> db, std::string table) {
    std::string sql = "SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?";
    Future<platform::SqlResult> query = db->query(sql, sqlArgs(table));
    platform::SqlResult found = co_await std::move(query);
    co_return !found.empty();
}

}  // namespace

platform::Future<void> purgeMemberDrafts(std::string memberId) {
    if (memberId.empty()) co_return;
    std::shared_ptr<Database> db;
    try {
        Future<std::shared_ptr<Database>> opened = DBHelper().db();
        db = co_await std::move(opened);
    } catch (...) {
        co_return;
    }
    try {
        Future<bool> exists = tableExists(db, "cbde_drafts");
        if (co_await std::move(exists)) {
            std::string sql = "DELETE FROM cbde_drafts WHERE instr(key, ?) > 0";
            Future<void> deleted = db->execute(sql, sqlArgs("_" + memberId + "_"));
            co_await std::move(deleted);
        }
    } catch (...) {
    }
    // The store must outlive its operation: it is kept in this frame.
    auto store = std::make_shared<SqlboxCaseDraftStore>([db] { return platform::makeReadyFuture(db); });
    Future<void> caseDrafts = store->purgeForUser(memberId);
    co_await std::move(caseDrafts);
}

}  // namespace quorvane
