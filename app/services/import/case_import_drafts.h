#pragma once
// Posts imported from elsewhere that wait to become cases: the one list of
// the process that the Create Case page takes its starting draft from, and
// the switches that offer the import. A draft's staged files go with it.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/models/photo/picked_file.h"
#include "platform/state/provider_types.h"

namespace quorvane {

class RemoteFlags;

enum class CaseImportSource { instagramExport, shareSheet };

struct CaseImportDraft {
    std::string id;
    CaseImportSource source = CaseImportSource::shareSheet;
    // The prepared photos, in the post's order; never empty once stored.
    std::vector<PickedFile> files;
    std::string caption;
    // "Instagram post 2 of 5"; none for shared drafts.
    std::optional<std::string> label;
    // May be empty.
    std::string fingerprint;
};

class CaseImportDrafts {
public:
    // An unmodifiable copy, in order.
    std::vector<CaseImportDraft> drafts() const { return drafts_; }
    // Each draft with files replaces any waiting one of its id, at the end.
    void addAll(std::vector<CaseImportDraft> drafts);
    // One draft appended as it is.
    void add(CaseImportDraft draft);
    // That draft opens with the next Create Case page; an unknown id marks nothing.
    void markPending(const std::string& id);
    // The marked draft (it stays in the list), and the mark cleared.
    std::optional<CaseImportDraft> takePending();
    // The draft, its mark and its staged files.
    void remove(const std::string& id);
    bool hasFingerprint(const std::string& fingerprint) const;
    // Everything (the purge at sign-out), staged files included.
    void clear();

    std::uint64_t addListener(std::function<void()> listener);
    void removeListener(std::uint64_t id);

private:
    void notify();
    std::vector<CaseImportDraft> drafts_;
    std::optional<std::string> pending_;
    std::map<std::uint64_t, std::function<void()>> listeners_;
    std::uint64_t nextListener_ = 1;
};

// The one list of the process.
std::shared_ptr<CaseImportDrafts> processCaseImportDrafts();
extern const platform::Provider<std::shared_ptr<CaseImportDrafts>> caseImportDraftsProvider;

// Staged files of the session that a draft no longer needs are deleted;
// anything outside the session's temporary directory is left alone.
void deleteStagedImportFiles(const std::vector<PickedFile>& files);

// The import is offered unless the build setting reads "false" or "0".
bool resolveInstagramImportEnabled(std::string_view setting);
bool resolveInstagramImportEnabled();
extern const platform::Provider<bool> instagramImportEnabledProvider;
// The second version: forced on by its build setting, else the remote flag.
bool instagramV2ForcedOn(std::string_view setting);
bool instagramV2ForcedOn();
bool instagramV2Allowed(const RemoteFlags& flags);
extern const platform::Provider<bool> instagramV2EnabledProvider;

}  // namespace quorvane
