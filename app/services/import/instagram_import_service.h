#pragma once
// Posts of an open Instagram download turned into case drafts: their images
// staged in the session's private "instagram_import" folder and prepared like
// picked photos; and the member's ledger of posts that already became cases.
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/services/import/case_import_drafts.h"
#include "app/services/import/instagram_export.h"
#include "platform/async/future.h"
#include "platform/state/provider_types.h"
#include "platform/time/clock.h"

namespace platform {
class Preferences;
}

namespace quorvane {

struct SessionSteps;

inline constexpr const char* kInstagramImportFolder = "instagram_import";

// Writes the bytes under `fileName` in the import folder (0600, exclusive,
// no-follow, flushed); none on any error.
platform::Future<std::optional<PickedFile>> defaultMaterializeImage(InstagramBytes bytes, std::string fileName);
using MaterializeImage = std::function<platform::Future<std::optional<PickedFile>>(InstagramBytes, std::string)>;
// Prepares staged files for the draft (the file sources' preparation).
using PrepareImportImages = std::function<platform::Future<std::vector<PickedFile>>(std::vector<PickedFile>)>;

// None when no image of the post survives reading, the pixel limit, staging
// and preparation.
platform::Future<std::optional<CaseImportDraft>> draftFromInstagramPost(
    std::shared_ptr<InstagramExport> exported, InstagramExportPost post, std::optional<std::string> label,
    MaterializeImage materialize = defaultMaterializeImage, PrepareImportImages prepare = {},
    const platform::Clock& clock = platform::Clock::system());

// The import folder and everything in it; never fails.
platform::Future<void> clearInstagramImportTemp();

class InstagramImportLedger {
public:
    static constexpr std::size_t kMaxDigests = 5000;
    explicit InstagramImportLedger(std::shared_ptr<platform::Preferences> preferences)
        : preferences_(std::move(preferences)) {}

    std::set<std::string> read(const std::string& memberId) const;
    static bool contains(const std::set<std::string>& digests, const std::string& fingerprint);
    // Never fails; the read and the write follow one another without a pause.
    platform::Future<void> record(const std::string& memberId, const std::string& fingerprint);
    // SHA-256, lower-case hexadecimal.
    static std::string hashOf(const std::string& text);
    static std::string keyFor(const std::string& memberId) { return "instagram_imported_v1_" + memberId; }

private:
    std::shared_ptr<platform::Preferences> preferences_;
};

extern const platform::Provider<std::shared_ptr<InstagramImportLedger>> instagramImportLedgerProvider;

// Sign-out's steps of the import: the waiting drafts (with their staged
// photos) and the import folder.
void addCaseImportPurgeSteps(SessionSteps& steps);

}  // namespace quorvane
