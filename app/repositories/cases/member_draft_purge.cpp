#include "app/repositories/cases/member_draft_purge.h"

#include <memory>

#include "app/db/cbde_draft_rows.h"
#include "app/db/db_helper.h"
#include "app/repositories/cases/case_draft_store.h"
#include "app/services/auth/session/session_hooks.h"
#include "platform/async/best_effort.h"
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

// The member's education drafts, when the table is there yet.
Future<void> deleteDraftRowsIfTableExists(std::shared_ptr<Database> db, std::string memberId) {
    Future<bool> exists = tableExists(db, "cbde_drafts");
    if (!co_await std::move(exists)) co_return;
    Future<void> deleted = deleteCbdeDraftRowsOfMember(db, std::move(memberId));
    co_await std::move(deleted);
}

}  // namespace

platform::Future<void> purgeMemberDrafts(DBHelper database, std::string memberId) {
    if (memberId.empty()) co_return;
    std::shared_ptr<Database> db;
    try {
        Future<std::shared_ptr<Database>> opened = database.db();
        db = co_await std::move(opened);
    } catch (...) {
        co_return;
    }
    Future<void> assessments = platform::settled(
        "assessment draft purge", [&] {
            return deleteDraftRowsIfTableExists(db, memberId);
        });
    co_await std::move(assessments);
    // The store must outlive its operation: it is kept in this frame.
    auto store = std::make_shared<SqlboxCaseDraftStore>([db] { return platform::makeReadyFuture(db); });
    Future<void> cases = platform::settled("case draft purge", [&] { return store->purgeForUser(memberId); });
    co_await std::move(cases);
}

void addMemberDraftPurgeStep(SessionSteps& steps) {
    steps.draftPurgeForUser = [](platform::ProviderContainer& c, std::string id) {
        return purgeMemberDrafts(dbHelperOf(c), std::move(id));
    };
}

}  // namespace quorvane
