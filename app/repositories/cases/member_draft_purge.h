#pragma once
// Deletes one member's unsent work from the local database: assessment
// drafts and grade outbox entries ("cbde_drafts" rows whose key holds
// "_" + id + "_"; skipped when the table does not exist), and the case
// draft and upload records through the case draft store. The id is matched
// as literal text through bound parameters, so "_" or "%" in an id match
// only themselves.
#include <string>

#include "app/db/db_helper.h"
#include "platform/async/future.h"

namespace quorvane {

struct SessionSteps;

// From `database`. Nothing for an empty id. Errors of one table are
// swallowed; never fails.
platform::Future<void> purgeMemberDrafts(DBHelper database, std::string memberId);

// The session's draft purge at sign-out: purgeMemberDrafts on the
// container's local database.
void addMemberDraftPurgeStep(SessionSteps& steps);

}  // namespace quorvane
