#include "app/services/import/case_import_drafts.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/api/grpc_remote_flags.h"
#include "app/utils/temporary_files.h"
#include "app/utils/unicode_text.h"
#include "platform/state/providers.h"

#ifndef QUORVANE_INSTAGRAM_IMPORT
#define QUORVANE_INSTAGRAM_IMPORT ""
#endif
#ifndef QUORVANE_INSTAGRAM_V2
#define QUORVANE_INSTAGRAM_V2 ""
#endif

namespace quorvane {

namespace {

bool sameIdDraft(const CaseImportDraft& d, const std::string& id) { return d.id == id; }

}  // namespace

void deleteStagedImportFiles(const std::vector<PickedFile>& files) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const std::string root = temporaryDirectory();
    if (root.empty()) return;
    const fs::path base = fs::weakly_canonical(root, ec);
    if (ec) return;
    for (const PickedFile& f : files) {
        if (f.path.empty()) continue;
        const fs::path p = fs::weakly_canonical(fs::path(f.path).parent_path(), ec);
        if (ec) continue;
        const auto [b, inner] = std::mismatch(base.begin(), base.end(), p.begin(), p.end());
        if (b != base.end()) continue;  // not ours
        fs::remove(f.path, ec);
    }
}

void CaseImportDrafts::addAll(std::vector<CaseImportDraft> drafts) {
    bool added = false;
    for (CaseImportDraft& d : drafts) {
        if (d.files.empty()) continue;
        std::vector<PickedFile> dropped;
        for (auto it = drafts_.begin(); it != drafts_.end();) {
            if (sameIdDraft(*it, d.id)) {
                for (const PickedFile& f : it->files)
                    if (std::find(d.files.begin(), d.files.end(), f) == d.files.end()) dropped.push_back(f);
                it = drafts_.erase(it);
            } else {
                ++it;
            }
        }
        deleteStagedImportFiles(dropped);
        drafts_.push_back(std::move(d));
        added = true;
    }
    if (added) notify();
}

void CaseImportDrafts::add(CaseImportDraft draft) {
    drafts_.push_back(std::move(draft));
    notify();
}

void CaseImportDrafts::markPending(const std::string& id) {
    const bool known = std::any_of(drafts_.begin(), drafts_.end(), [&](const CaseImportDraft& d) { return d.id == id; });
    if (!known) return;
    pending_ = id;
    notify();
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
    std::vector<PickedFile> dropped;
    const std::size_t before = drafts_.size();
    for (auto it = drafts_.begin(); it != drafts_.end();) {
        if (it->id == id) {
            dropped.insert(dropped.end(), it->files.begin(), it->files.end());
            it = drafts_.erase(it);
        } else {
            ++it;
        }
    }
    if (pending_ == id) pending_.reset();
    deleteStagedImportFiles(dropped);
    if (drafts_.size() < before) notify();
}

bool CaseImportDrafts::hasFingerprint(const std::string& fingerprint) const {
    if (fingerprint.empty()) return false;
    return std::any_of(drafts_.begin(), drafts_.end(),
                       [&](const CaseImportDraft& d) { return d.fingerprint == fingerprint; });
}

void CaseImportDrafts::clear() {
    if (drafts_.empty() && !pending_) return;
    std::vector<PickedFile> dropped;
    for (const CaseImportDraft& d : drafts_) dropped.insert(dropped.end(), d.files.begin(), d.files.end());
    drafts_.clear();
    pending_.reset();
    deleteStagedImportFiles(dropped);
    notify();
}

std::uint64_t CaseImportDrafts::addListener(std::function<void()> listener) {
    const std::uint64_t id = nextListener_++;
    listeners_.emplace(id, std::move(listener));
    return id;
}

void CaseImportDrafts::removeListener(std::uint64_t id) { listeners_.erase(id); }

void CaseImportDrafts::notify() {
    // A copy: a listener may remove itself or another.
    const auto listeners = listeners_;
    for (const auto& [id, listener] : listeners)
        if (listener) listener();
}

std::shared_ptr<CaseImportDrafts> processCaseImportDrafts() {
    static const std::shared_ptr<CaseImportDrafts> drafts = std::make_shared<CaseImportDrafts>();
    return drafts;
}

const platform::Provider<std::shared_ptr<CaseImportDrafts>> caseImportDraftsProvider(
    "caseImportDraftsProvider", [](platform::Ref) { return processCaseImportDrafts(); }, platform::Lifetime::kept);

bool resolveInstagramImportEnabled(std::string_view setting) {
    const std::string v = text::toLower(text::trim(setting));
    return v != "false" && v != "0";
}

bool resolveInstagramImportEnabled() { return resolveInstagramImportEnabled(QUORVANE_INSTAGRAM_IMPORT); }

const platform::Provider<bool> instagramImportEnabledProvider(
    "instagramImportEnabledProvider", [](platform::Ref) { return resolveInstagramImportEnabled(); });

bool instagramV2ForcedOn(std::string_view setting) {
    const std::string v = text::toLower(text::trim(setting));
    return v == "on" || v == "true" || v == "1";
}

bool instagramV2ForcedOn() { return instagramV2ForcedOn(QUORVANE_INSTAGRAM_V2); }

bool instagramV2Allowed(const RemoteFlags& flags) {
    const auto value = flags.text("instagram_v2");
    return value && text::toLower(text::trim(*value)) == "on";
}

const platform::Provider<bool> instagramV2EnabledProvider("instagramV2EnabledProvider", [](platform::Ref ref) {
    if (instagramV2ForcedOn()) return true;
    const auto flags = ref.watch(grpcRemoteFlagsProvider);
    if (flags.isLoading() || flags.hasError()) return false;
    const RemoteFlags* loaded = flags.valueOrNull();
    return loaded != nullptr && instagramV2Allowed(*loaded);
});

}  // namespace quorvane
