#include "app/views/settings/credentials/bulk/ce_review_texts.h"

#include <vector>

#include "app/models/credential_vault/vault_dates.h"

namespace quorvane {

std::string ceBulkSummaryLine(const CeBulkController& c) {
    const std::size_t count = c.items().size();
    if (c.readingCount() > 0)
        return "Reading " + std::to_string(count) + (count == 1 ? " certificate" : " certificates") + "... " +
               std::to_string(c.doneCount()) + " done";
    std::vector<std::string> parts{std::to_string(c.readyRows().size()) + " ready"};
    if (const auto look = c.needsLookRows().size(); look > 0)
        parts.push_back(std::to_string(look) + (look == 1 ? " needs" : " need") + " a look");
    if (const auto dup = c.duplicateRows().size(); dup > 0)
        parts.push_back(std::to_string(dup) + (dup == 1 ? " duplicate" : " duplicates"));
    if (const int failed = c.failedCount(); failed > 0) parts.push_back(std::to_string(failed) + " failed");
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : " \u00b7 ") + p;
    return out;
}

std::string ceBulkGroupHeader(const CeBulkYearGroup& group) {
    if (!group.year) return "Needs a date";
    return std::to_string(*group.year) + " \u00b7 " + formatHours(group.hours) + " h";
}

std::string ceBulkStatusLabel(const CeBulkItem& item, const platform::CivilDate& today) {
    switch (item.save) {
        case CeBulkSave::saved: return "Saved";
        case CeBulkSave::saving: return "Saving";
        case CeBulkSave::failed: return "Not saved";
        case CeBulkSave::none: break;
    }
    switch (item.status) {
        case CeBulkStatus::queued:
        case CeBulkStatus::reading: return "Reading";
        case CeBulkStatus::failed: return "Failed";
        case CeBulkStatus::ready: break;
    }
    if (item.duplicate) return "Duplicate";
    if (item.needsLook(today)) return "Needs a look";
    return "Ready";
}

std::optional<std::string> ceBulkSaveReport(int saved, int failed) {
    if (failed <= 0) return std::nullopt;
    const std::string didNot = std::to_string(failed) + " did not save.";
    if (saved <= 0) return didNot;
    return "Saved " + std::to_string(saved) + ". " + didNot;
}

}  // namespace quorvane
