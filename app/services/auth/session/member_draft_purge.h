#pragma once
// Deletes one member's unsent work from the local database: assessment
// drafts and grade outbox entries ("cbde_drafts" rows whose key holds
// "_" + id + "_"), the case draft ("case_draft_" + id) and the upload records
// (keys beginning "case_upload_" + id + "_"). The id is matched as literal
// text through bound parameters, so "_" or "%" in an id match only
// themselves. Tables that do not exist are skipped.
#include <string>

#include "platform/async/future.h"

namespace quorvane {

// Nothing for an empty id. Errors of one table are swallowed; never fails.
platform::Future<void> purgeMemberDrafts(std::string memberId);

}  // namespace quorvane
