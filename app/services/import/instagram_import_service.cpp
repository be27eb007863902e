#include "app/services/import/instagram_import_service.h"

#include <glib.h>
#include <unistd.h>

#include <algorithm>

#include "app/config/root/root_providers.h"
#include "app/services/auth/session/session_hooks.h"
#include "app/services/import/cloud_file_sources.h"
#include "app/utils/temporary_files.h"
#include "platform/async/best_effort.h"
#include "platform/async/worker_pool.h"
#include "platform/base/ascii.h"
#include "platform/image/image_codec.h"
#include "platform/prefs/preferences.h"
#include "platform/state/providers.h"

namespace quorvane {

namespace {

// The header alone, before a pixel is decoded.
bool withinImportPixelLimit(const InstagramBytes& bytes) {
    const auto header = platform::image::readHeader(bytes);
    if (!header || header->width <= 0 || header->height <= 0) return false;
    return static_cast<std::uint64_t>(header->width) * static_cast<std::uint64_t>(header->height) <=
           platform::image::kDefaultMaxPixels;
}

std::string importExtension(const std::string& entryName) {
    const auto dot = entryName.rfind('.');
    std::string ext = dot == std::string::npos ? std::string() : entryName.substr(dot + 1);
    ext = platform::asciiLower(ext);
    return ext;
}

// One thread for the import folder's writes and removals, in the order they
// were asked for: a removal at sign-out comes after every write begun before it.
platform::WorkerPool& instagramImportFileWorker() {
    static platform::WorkerPool pool(1);
    return pool;
}

}  // namespace

platform::Future<std::optional<PickedFile>> defaultMaterializeImage(InstagramBytes bytes, std::string fileName) {
    // A sign-out (or any removal of the session's files) after this call
    // cancels the write: the photo is the member's who asked for it.
    const std::uint64_t generation = temporaryFilesGeneration();
    auto writing = instagramImportFileWorker().run(
        [bytes = std::move(bytes), fileName = std::move(fileName), generation]() -> std::optional<TemporaryFileHandle> {
            if (temporaryFilesGeneration() != generation) return std::nullopt;
            auto saved = saveBytesToTemporaryFile(bytes, fileName, kInstagramImportFolder, true);
            if (saved && temporaryFilesGeneration() != generation) {
                ::unlink(saved->path.c_str());
                return std::nullopt;
            }
            return saved;
        });
    std::optional<TemporaryFileHandle> saved = co_await std::move(writing);
    if (!saved) co_return std::nullopt;
    if (temporaryFilesGeneration() != generation) {
        auto removing = instagramImportFileWorker().run([path = saved->path] { ::unlink(path.c_str()); });
        removing.ignore();
        co_return std::nullopt;
    }
    co_return PickedFile::onDisk(saved->path, std::nullopt, saved->size);
}

platform::Future<std::optional<CaseImportDraft>> draftFromInstagramPost(std::shared_ptr<InstagramExport> exported,
                                                                        InstagramExportPost post,
                                                                        std::optional<std::string> label,
                                                                        MaterializeImage materialize,
                                                                        PrepareImportImages prepare,
                                                                        const platform::Clock& clock) {
    const std::string time = std::to_string(clock.now().microsecondsSinceEpoch());
    // A sign-out meanwhile removes the import folder: what this draft staged
    // is then the previous member's and goes too.
    const std::uint64_t generation = temporaryFilesGeneration();
    auto signedOutMeanwhile = [generation] { return temporaryFilesGeneration() != generation; };
    std::vector<PickedFile> staged;
    int n = 0;
    for (const std::string& entry : exported->availableImages(post)) {
        auto reading = exported->readOrNone(entry);
        std::optional<InstagramBytes> bytes = co_await std::move(reading);
        if (signedOutMeanwhile()) break;
        if (!bytes || bytes->empty()) continue;
        const int number = n++;
        if (!withinImportPixelLimit(*bytes)) continue;
        const std::string name = "ig_" + time + "_" + post.id + "_" + std::to_string(number) + "." + importExtension(entry);
        auto writing = materialize(std::move(*bytes), name);
        std::optional<PickedFile> file = co_await std::move(writing);
        if (file) staged.push_back(std::move(*file));
    }
    if (staged.empty() || signedOutMeanwhile()) {
        deleteStagedImportFiles(staged);
        co_return std::nullopt;
    }
    std::vector<PickedFile> prepared;
    if (prepare) {
        auto preparing = prepare(staged);
        prepared = co_await std::move(preparing);
    } else {
        auto preparing = prepareCloudImages(staged);
        prepared = co_await std::move(preparing);
    }
    // Staged originals the preparation replaced or left out are not needed.
    std::vector<PickedFile> unused;
    for (const PickedFile& f : staged)
        if (std::none_of(prepared.begin(), prepared.end(), [&](const PickedFile& p) { return p.path == f.path; }))
            unused.push_back(f);
    deleteStagedImportFiles(unused);
    if (signedOutMeanwhile()) {
        deleteStagedImportFiles(prepared);
        co_return std::nullopt;
    }
    if (prepared.empty()) co_return std::nullopt;
    CaseImportDraft draft;
    draft.id = "ig_" + time + "_" + post.id;
    draft.source = CaseImportSource::instagramExport;
    draft.files = std::move(prepared);
    draft.caption = post.caption;
    draft.label = std::move(label);
    draft.fingerprint = post.fingerprint();
    co_return draft;
}

platform::Future<void> clearInstagramImportTemp() {
    // Writes begun before this stage nothing from now on; the folder goes
    // on the import thread, after any write still under way.
    std::string folder;
    platform::bestEffort("retiring the Instagram import folder",
                         [&] { folder = retireTemporaryFolder(kInstagramImportFolder); });
    return platform::settled(instagramImportFileWorker().run([folder] { removeRetiredTemporaryFolder(folder); }),
                             "clearing the Instagram import folder");
}

std::string InstagramImportLedger::hashOf(const std::string& text) {
    gchar* hex = g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(text.data()),
                                             text.size());
    std::string out = hex ? hex : "";
    g_free(hex);
    return out;
}

std::set<std::string> InstagramImportLedger::read(const std::string& memberId) const {
    if (memberId.empty() || !preferences_) return {};
    try {
        const auto list = preferences_->getStringList(keyFor(memberId));
        if (!list) return {};
        return std::set<std::string>(list->begin(), list->end());
    } catch (...) {
        return {};
    }
}

bool InstagramImportLedger::contains(const std::set<std::string>& digests, const std::string& fingerprint) {
    if (fingerprint.empty()) return false;
    return digests.count(hashOf(fingerprint)) > 0;
}

platform::Future<void> InstagramImportLedger::record(const std::string& memberId, const std::string& fingerprint) {
    if (memberId.empty() || fingerprint.empty() || !preferences_) return platform::makeReadyFuture();
    std::optional<platform::Future<bool>> writing;
    // The read and the write with no pause between them: two records in a
    // row never lose one another.
    platform::bestEffort("recording an imported post", [&] {
        const std::string digest = hashOf(fingerprint);
        std::vector<std::string> list =
            preferences_->getStringList(keyFor(memberId)).value_or(std::vector<std::string>{});
        list.erase(std::remove(list.begin(), list.end(), digest), list.end());
        list.push_back(digest);
        if (list.size() > kMaxDigests)
            list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(list.size() - kMaxDigests));
        writing = preferences_->setStringList(keyFor(memberId), std::move(list));
    });
    if (!writing) return platform::makeReadyFuture();
    return platform::settled(std::move(*writing), "storing the import ledger");
}

const platform::Provider<std::shared_ptr<InstagramImportLedger>> instagramImportLedgerProvider(
    "instagramImportLedgerProvider", [](platform::Ref ref) {
        std::shared_ptr<platform::Preferences> preferences;
        try {
            preferences = ref.read(sharedPreferencesProvider);
        } catch (...) {
            preferences.reset();
        }
        return std::make_shared<InstagramImportLedger>(std::move(preferences));
    });

void addCaseImportPurgeSteps(SessionSteps& steps) {
    steps.purge.clearCaseImportDrafts = [] { processCaseImportDrafts()->clear(); };
    steps.purge.clearInstagramImportTemp = [] { return clearInstagramImportTemp(); };
}

}  // namespace quorvane
