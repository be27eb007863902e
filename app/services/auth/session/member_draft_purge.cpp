#include "app/services/auth/session/member_draft_purge.h"

#include <memory>

#include "app/db/db_helper.h"
#include "platform/db/database.h"

namespace quorvane {

using platform::Database;
using platform::sqlArgs;

namespace {

platform::Future<bool> tableExists(std::shared_ptr<Database> db, std::string table) {
    auto found = co_await db->query("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?",
                                    sqlArgs(table));
    co_return !found.empty();
}

}  // namespace

platform::Future<void> purgeMemberDrafts(std::string memberId) {
    if (memberId.empty()) co_return;
    std::shared_ptr<Database> db;
    try {
        db = co_await DBHelper().db();
    } catch (...) {
        co_return;
    }
    try {
        if (co_await tableExists(db, "cbde_drafts"))
            co_await db->execute("DELETE FROM cbde_drafts WHERE instr(key, ?) > 0", sqlArgs("_" + memberId + "_"));
    } catch (...) {
    }
    try {
        if (co_await tableExists(db, "case_create_drafts"))
            co_await db->execute("DELETE FROM case_create_drafts WHERE key = ? OR instr(key, ?) = 1",
                                 sqlArgs("case_draft_" + memberId, "case_upload_" + memberId + "_"));
    } catch (...) {
    }
}

}  // namespace quorvane
