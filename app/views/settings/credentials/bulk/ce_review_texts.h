#pragma once
// What the capture's review says: the summary line, a group's header, an
// item's status and the report of a partial save.
#include <optional>
#include <string>

#include "app/views/settings/credentials/bulk/ce_bulk_controller.h"

namespace quorvane {

// "Reading 12 certificates... 5 done", or "9 ready · 2 need a look · 1 duplicate · 1 failed".
std::string ceBulkSummaryLine(const CeBulkController& controller);
// "Needs a date", or "2026 · 4.5 h".
std::string ceBulkGroupHeader(const CeBulkYearGroup& group);
// "Saved", "Saving", "Not saved", "Reading", "Failed", "Duplicate", "Needs a look" or "Ready".
std::string ceBulkStatusLabel(const CeBulkItem& item, const platform::CivilDate& today);
// "1 did not save." or "Saved 3. 1 did not save."; none when nothing failed.
std::optional<std::string> ceBulkSaveReport(int saved, int failed);

}  // namespace quorvane
