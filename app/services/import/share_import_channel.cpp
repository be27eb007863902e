#include "app/services/import/share_import_channel.h"

#include "app/services/import/cloud_file_sources.h"
#include "embedding/app/errors.h"
#include "platform/async/best_effort.h"
#include "platform/base/ascii.h"

namespace quorvane {

namespace {

bool sharedTextIsBlank(const std::string& s) { return platform::asciiTrim(s).empty(); }

}  // namespace

SharedPayload SharedPayload::fromJson(const embedding::Json& map) {
    SharedPayload p;
    if (!map.is_object()) return p;
    if (auto it = map.find("paths"); it != map.end() && it->is_array())
        for (const auto& e : *it)
            if (e.is_string() && !e.get_ref<const std::string&>().empty()) p.paths.push_back(e.get<std::string>());
    if (auto it = map.find("text"); it != map.end() && it->is_string() && !sharedTextIsBlank(it->get<std::string>()))
        p.text = platform::asciiTrim(it->get<std::string>());
    if (auto it = map.find("received"); it != map.end() && it->is_number_integer())
        p.received = it->is_number_unsigned() ? static_cast<std::int64_t>(std::min<std::uint64_t>(it->get<std::uint64_t>(), INT64_MAX))
                                              : it->get<std::int64_t>();
    return p;
}

bool containsInstagramLink(const std::string& text) {
    const std::string lower = platform::asciiLower(text);
    for (const std::string& domain : kInstagramPostLinkDomains)
        for (const char* kind : {"p", "reel", "reels", "tv"})
            if (lower.find(domain + "/" + kind + "/") != std::string::npos) return true;
    return false;
}

platform::Future<ShareImportResult> handleSharedPayload(SharedPayload payload, std::shared_ptr<CaseImportDrafts> drafts,
                                                        bool enabled, bool signedIn, const platform::Clock& clock) {
    if (!enabled || payload.empty() || !drafts) co_return ShareImportIgnored{};
    if (payload.paths.empty()) {
        if (payload.received >= 1) co_return ShareImportMessage{kShareFilesRefused};
        if (containsInstagramLink(payload.text.value_or(""))) co_return ShareImportMessage{kShareInstagramLink};
        co_return ShareImportMessage{kShareOnlyPhotos};
    }
    if (!signedIn) co_return ShareImportMessage{kShareSignIn};
    std::vector<PickedFile> files;
    for (const std::string& path : payload.paths) files.push_back(PickedFile::onDisk(path));
    auto preparing = prepareCloudImages(std::move(files), kCloudReadLimit, kCloudStagedLimit);
    std::vector<PickedFile> prepared = co_await std::move(preparing);
    if (prepared.empty()) co_return ShareImportMessage{kShareFilesRefused};
    CaseImportDraft draft;
    draft.id = "share_" + std::to_string(clock.now().microsecondsSinceEpoch());
    draft.source = CaseImportSource::shareSheet;
    draft.files = std::move(prepared);
    const std::string id = draft.id;
    drafts->addAll({std::move(draft)});
    drafts->markPending(id);
    co_return ShareImportOpenCreateCase{};
}

ShareImportChannel::ShareImportChannel(std::shared_ptr<CaseImportDrafts> drafts, Actions actions,
                                       std::string channelName)
    : channel_(std::move(channelName)), drafts_(std::move(drafts)), actions_(std::move(actions)) {}

ShareImportChannel::~ShareImportChannel() {
    lifetime_.end();
    // At the process's end the messenger may have gone before the channel.
    platform::bestEffort("removing the share-import handler", [this] { channel_.setMethodCallHandler({}); });
}

platform::Future<void> ShareImportChannel::handle(SharedPayload payload) {
    const bool enabled = actions_.enabled && actions_.enabled();
    const bool signedIn = actions_.signedIn && actions_.signedIn();
    auto alive = lifetime_.token();
    auto handling = handleSharedPayload(std::move(payload), drafts_, enabled, signedIn);
    ShareImportResult result = co_await std::move(handling);
    if (!alive) co_return;
    if (std::holds_alternative<ShareImportOpenCreateCase>(result)) {
        if (actions_.openCreateCase) actions_.openCreateCase();
    } else if (auto* message = std::get_if<ShareImportMessage>(&result)) {
        if (actions_.showMessage) actions_.showMessage(message->text);
    }
}

platform::Future<void> ShareImportChannel::attach() {
    auto alive = lifetime_.token();
    channel_.setMethodCallHandler([this, alive](const std::string& method,
                                                const embedding::Json& args) -> platform::Future<embedding::Json> {
        if (alive && method == "onShared" && args.is_object()) handle(SharedPayload::fromJson(args)).ignore();
        return platform::makeReadyFuture(embedding::Json(nullptr));
    });
    const bool enabled = actions_.enabled && actions_.enabled();
    std::optional<embedding::Json> initial;
    // No native side answers nullopt (the desktop shell registers none).
    try {
        auto telling =
            channel_.invokeMethodIfHandled("setShareTargetEnabled", embedding::Json{{"enabled", enabled}});
        auto told = co_await std::move(telling);
        if (!told) co_return;
        auto taking = channel_.invokeMethodIfHandled("takeInitialShare");
        initial = co_await std::move(taking);
    } catch (const embedding::PlatformError&) {
        co_return;
    }
    if (alive && initial && initial->is_object()) {
        auto handling = handle(SharedPayload::fromJson(*initial));
        co_await std::move(handling);
    }
}

platform::Future<void> clearSharedImportFiles(const embedding::PlatformChannel& channel) {
    try {
        // No native side kept any when nothing answers.
        auto clearing = channel.invokeMethodIfHandled("clearSharedFiles");
        co_await std::move(clearing);
    } catch (const embedding::PlatformError&) {
        // Its files are its own to clear; nothing more to do here.
        co_return;
    }
}

}  // namespace quorvane
