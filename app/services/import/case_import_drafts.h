#pragma once
// Posts imported from elsewhere that wait to become cases: the list the
// Create Case page takes its starting draft from, and the flags that offer
// the import. The import pages that fill the list have not arrived, so the
// list starts empty and both flags are off.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/photo/picked_file.h"
#include "platform/state/provider_types.h"

namespace quorvane {

enum class CaseImportSource { instagramExport, other };

struct CaseImportDraft {
    std::string id;
    CaseImportSource source = CaseImportSource::other;
    std::vector<PickedFile> media;
    std::string caption;
    // May be empty.
    std::string fingerprint;
};

// In memory, for the session.
class CaseImportDrafts {
public:
    // Waiting, in order.
    const std::vector<CaseImportDraft>& drafts() const { return drafts_; }
    void add(CaseImportDraft draft);
    // That draft opens with the next Create Case page; an unknown id marks nothing.
    void markPending(const std::string& id);
    // The marked draft, and the mark cleared; none when nothing is marked.
    std::optional<CaseImportDraft> takePending();
    // The draft and its mark.
    void remove(const std::string& id);

private:
    std::vector<CaseImportDraft> drafts_;
    std::optional<std::string> pending_;
};

extern const platform::Provider<std::shared_ptr<CaseImportDrafts>> caseImportDraftsProvider;
// Whether the Create Case page offers the import.
extern const platform::Provider<bool> instagramImportEnabledProvider;
// Whether the newer import (title from the caption, the import ledger) is on.
extern const platform::Provider<bool> instagramV2EnabledProvider;

}  // namespace quorvane
