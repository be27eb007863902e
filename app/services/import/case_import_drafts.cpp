#include "app/services/import/case_import_drafts.h"

#include <algorithm>

#include "platform/state/providers.h"

namespace quorvane {

void CaseImportDrafts::add(CaseImportDraft draft) { drafts_.push_back(std::move(draft)); }

void CaseImportDrafts::markPending(const std::string& id) {
    const bool known = std::any_of(drafts_.begin(), drafts_.end(), [&](const CaseImportDraft& d) { return d.id == id; });
    if (known) pending_ = id;
}

std::optional<CaseImportDraft> CaseImportDrafts::takePending() {
    if (!pending_) return std::nullopt;
    const std::string id = *pending_;
    pending_.reset();
    auto it = std::find_if(drafts_.begin(), drafts_.end(), [&](const CaseImportDraft& d) { return d.id == id; });
    if (it == drafts_.end()) return std::nullopt;
    return *it;
}

void CaseImportDrafts::remove(const std::string& id) {
    drafts_.erase(std::remove_if(drafts_.begin(), drafts_.end(), [&](const CaseImportDraft& d) { return d.id == id; }),
                  drafts_.end());
    if (pending_ == id) pending_.reset();
}

const platform::Provider<std::shared_ptr<CaseImportDrafts>> caseImportDraftsProvider(
    "caseImportDraftsProvider", [](platform::Ref) { return std::make_shared<CaseImportDrafts>(); },
    platform::Lifetime::kept);

const platform::Provider<bool> instagramImportEnabledProvider("instagramImportEnabledProvider",
                                                               [](platform::Ref) { return false; });

const platform::Provider<bool> instagramV2EnabledProvider("instagramV2EnabledProvider",
                                                           [](platform::Ref) { return false; });

}  // namespace quorvane
