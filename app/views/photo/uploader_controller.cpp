#include "app/views/photo/uploader_controller.h"

#include <algorithm>
#include <filesystem>

#include "app/services/image/image_service.h"
#include "app/utils/temporary_files.h"
#include "app/views/annotation/annotation_compositor.h"
#include "app/views/photo/filter_page.h"
#include "platform/async/best_effort.h"
#include "platform/image/image_jobs.h"
#include "platform/state/providers.h"

namespace quorvane {

namespace {

std::optional<FilterPickerRequest> filterRequestOf(const std::optional<platform::image::RgbaImage>& image) {
    if (!image || image->width <= 0 || image->height <= 0) return std::nullopt;
    FilterPickerRequest r;
    r.width = image->width;
    r.height = image->height;
    r.rgba = image->pixels;
    return r;
}

bool insideTemporaryDirectory(const std::string& path) {
    const std::string dir = temporaryDirectory();
    if (dir.empty() || path.size() <= dir.size() + 1) return false;
    return path.compare(0, dir.size(), dir) == 0 && path[dir.size()] == '/' &&
           path.find('/', dir.size() + 1) == std::string::npos;
}

}  // namespace

const platform::Provider<UploaderServices> uploaderServicesProvider(
    "uploaderServicesProvider", [](platform::Ref ref) {
        UploaderServices s;
        auto service = ref.read(enhancePreviewServiceProvider);
        s.preview = [service](ImageBytes bytes) { return service->preview(std::move(bytes)); };
        s.rotate = [](ImageBytes bytes, int turns) { return rotateImageBytes(std::move(bytes), turns); };
        s.composite = [](AnnotationDrawing drawing, ImageBytes bytes) {
            return compositeAnnotation(std::move(drawing), std::move(bytes));
        };
        s.decodeForFilter = [](ImageBytes bytes, int width) {
            return platform::image::decodeRgbaAtWidthAsync(std::move(bytes), width).then(
                [](std::optional<platform::image::RgbaImage> image) { return filterRequestOf(image); });
        };
        s.pickFilter = [](FilterPickerRequest request) { return pickFilterOnEditView(std::move(request)); };
        s.clock = std::shared_ptr<const platform::Clock>(&platform::Clock::system(), [](const platform::Clock*) {});
        return s;
    });

const platform::NotifierProvider<UploaderController> uploaderControllerProvider("uploaderControllerProvider");

UploaderState UploaderController::build() {
    services_ = ref().read(uploaderServicesProvider);
    if (!services_.clock)
        services_.clock = std::shared_ptr<const platform::Clock>(&platform::Clock::system(), [](const platform::Clock*) {});
    // Held for the controller's life so the capability is probed once, not
    // each time a run asks.
    availability_ = ref().listen(enhancePreviewAvailableProvider, [](const bool*, const bool&) {});
    ref().onDispose([this] { lifetime_.end(); });
    return UploaderState{};
}

std::string UploaderController::nowIso() const { return services_.clock->now().toIso8601(); }

// ---------------------------------------------------------------------------
// Staging

platform::Future<void> UploaderController::uploadMedia(bool runPreviews, std::vector<PickedFile> files) {
    if (disposed()) return platform::makeReadyFuture();
    UploaderState next = state();
    std::set<std::string> seen;
    for (const auto& f : next.files) seen.insert(f->path);
    std::vector<StagedFile> added;
    for (auto& f : files) {
        if (!seen.insert(f.path).second) continue;
        added.push_back(stagedFile(std::move(f)));
    }
    if (added.empty()) return platform::makeReadyFuture();
    next.files.insert(next.files.end(), added.begin(), added.end());
    next.membershipVersion += 1;
    setState(std::move(next));
    if (runPreviews) {
        recheckImagingCapabilityAfterFailure(ref().container());
        startPreviewRun(std::move(added));
    }
    return platform::makeReadyFuture();
}

void UploaderController::retryEnhancePreview(const std::string& path) {
    if (disposed() || !previewsAvailable()) return;
    const int i = state().indexOfPath(path);
    if (i < 0) return;
    startPreviewRun({state().files[static_cast<std::size_t>(i)]});
}

std::optional<EnhancePreviewResult> UploaderController::previewFor(const std::string& path) const {
    auto it = previewCache_.find(path);
    return it == previewCache_.end() ? std::nullopt : it->second;
}

// ---------------------------------------------------------------------------
// Previews

bool UploaderController::previewsAvailable() const {
    if (disposed()) return false;
    return platform::read(ref().container(), enhancePreviewAvailableProvider);
}

bool UploaderController::stillStaged(const std::string& path) const { return state().indexOfPath(path) >= 0; }

void UploaderController::updateDraft(const std::string& path,
                                     const std::function<PhotoDraft(const PhotoDraft&)>& change) {
    UploaderState next = state();
    next.photoDrafts[path] = change(next.draftFor(path));
    setState(std::move(next));
}

void UploaderController::setStatus(const std::string& path, EnhanceStatus status) {
    updateDraft(path, [status](const PhotoDraft& d) { return d.copyWith(std::nullopt, std::nullopt, status); });
}

void UploaderController::markDisabled(const std::string& path) {
    previewCache_.erase(path);
    setStatus(path, EnhanceStatus::disabled);
}

void UploaderController::startPreviewRun(std::vector<StagedFile> files) {
    auto run = runEnhancePreviews(std::move(files));
    (void)run;
}

platform::Future<void> UploaderController::runEnhancePreviews(std::vector<StagedFile> files) {
    auto self = shared_from_this();
    try {
        auto capabilityF = ref().readFuture(imagingPipelineCapabilityProvider);
        co_await std::move(capabilityF);
    } catch (...) {
        // A failed probe reads as previews being off.
        platform::noteIgnoredFailure("imaging capability probe", std::current_exception());
    }
    if (disposed()) co_return;
    if (!previewsAvailable()) {
        for (const auto& f : files)
            if (stillStaged(f->path)) markDisabled(f->path);
        co_return;
    }
    auto queue = std::make_shared<Queue>(files.begin(), files.end());
    auto first = previewWorker(queue);
    auto second = previewWorker(queue);
    co_await std::move(first);
    co_await std::move(second);
}

platform::Future<void> UploaderController::previewWorker(std::shared_ptr<Queue> queue) {
    auto self = shared_from_this();
    while (true) {
        if (disposed()) co_return;
        if (!previewsAvailable()) {
            for (const auto& f : *queue)
                if (stillStaged(f->path)) markDisabled(f->path);
            queue->clear();
            co_return;
        }
        if (queue->empty()) co_return;
        StagedFile file = queue->front();
        queue->pop_front();
        const std::string path = file->path;
        if (!stillStaged(path)) {
            previewCache_.erase(path);
            continue;
        }
        setStatus(path, EnhanceStatus::enhancing);
        EnhancePreviewResponse answer{std::nullopt, EnhancePreviewFailure::transient};
        try {
            auto readingF = readPickedFile(*file);
            auto bytes = co_await std::move(readingF);
            if (disposed()) co_return;
            auto previewF = services_.preview(std::move(bytes));
            answer = co_await std::move(previewF);
        } catch (...) {
            answer = EnhancePreviewResponse{std::nullopt, EnhancePreviewFailure::transient};
        }
        if (disposed()) co_return;
        const bool unavailable = !answer.result && answer.failure == EnhancePreviewFailure::unavailable;
        if (unavailable) ref().notifier(enhancePreviewLatchedOffProvider)->latchOff();
        if (!stillStaged(path)) {
            previewCache_.erase(path);
            continue;
        }
        const std::optional<std::string> line = answer.result ? statLine(*answer.result) : std::nullopt;
        if (line)
            previewCache_[path] = answer.result;
        else
            previewCache_[path] = std::nullopt;
        EnhanceStatus status = line ? EnhanceStatus::enhanced
                               : answer.result ? EnhanceStatus::unchanged
                               : unavailable   ? EnhanceStatus::disabled
                                               : EnhanceStatus::failed;
        setStatus(path, status);
    }
}

// ---------------------------------------------------------------------------
// Drafts, cover and order

void UploaderController::setCaption(const std::string& path, std::string caption) {
    if (disposed()) return;
    updateDraft(path, [&](const PhotoDraft& d) { return d.copyWith(std::nullopt, caption, std::nullopt); });
}

void UploaderController::setStage(const std::string& path, std::string stage) {
    if (disposed()) return;
    updateDraft(path, [&](const PhotoDraft& d) { return d.copyWith(stage, std::nullopt, std::nullopt); });
}

void UploaderController::clearAllStages() {
    if (disposed() || state().photoDrafts.empty()) return;
    UploaderState next = state();
    for (auto& [path, draft] : next.photoDrafts) draft = PhotoDraft{std::nullopt, draft.caption, draft.enhanceStatus};
    setState(std::move(next));
}

void UploaderController::setPrimaryFileIndex(int index) {
    if (disposed() || index < 0 || index >= static_cast<int>(state().files.size())) return;
    UploaderState next = state();
    next.primaryFileIndex = index;
    setState(std::move(next));
}

void UploaderController::reorderFile(int from, int to) {
    const int n = static_cast<int>(state().files.size());
    if (disposed() || from < 0 || to < 0 || from >= n || to >= n || from == to) return;
    UploaderState next = state();
    StagedFile moved = next.files[static_cast<std::size_t>(from)];
    next.files.erase(next.files.begin() + from);
    next.files.insert(next.files.begin() + to, moved);
    int& cover = next.primaryFileIndex;
    if (from == cover)
        cover = to;
    else if (from < cover && to >= cover)
        cover -= 1;
    else if (from > cover && to <= cover)
        cover += 1;
    setState(std::move(next));
}

// ---------------------------------------------------------------------------
// Removal and Undo

void UploaderController::removeFile(const StagedFile& file) {
    if (disposed()) return;
    UploaderState next = state();
    auto it = std::find(next.files.begin(), next.files.end(), file);
    if (it == next.files.end()) return;
    const int removed = static_cast<int>(it - next.files.begin());
    next.files.erase(it);
    next.displayVariants.erase(file->path);
    next.photoDrafts.erase(file->path);
    previewCache_.erase(file->path);
    if (next.files.empty())
        next.primaryFileIndex = 0;
    else if (removed < next.primaryFileIndex)
        next.primaryFileIndex -= 1;
    else if (removed == next.primaryFileIndex)
        next.primaryFileIndex = 0;
    next.message.clear();
    next.membershipVersion += 1;
    if (ownedCopies_.count(file->path)) awaitingUndo_[file->path] += 1;
    setState(std::move(next));
}

void UploaderController::restoreFile(const StagedFile& file, std::optional<std::string> displayVariant,
                                     std::optional<PhotoDraft> draft, int index, int coverIndex) {
    if (disposed() || !file || stillStaged(file->path)) return;
    if (auto it = awaitingUndo_.find(file->path); it != awaitingUndo_.end() && --it->second <= 0)
        awaitingUndo_.erase(it);
    UploaderState next = state();
    const int at = std::clamp(index, 0, static_cast<int>(next.files.size()));
    next.files.insert(next.files.begin() + at, file);
    if (coverIndex < static_cast<int>(next.files.size())) next.primaryFileIndex = coverIndex;
    if (displayVariant) next.displayVariants[file->path] = *displayVariant;
    if (draft) next.photoDrafts[file->path] = *draft;
    next.message.clear();
    next.membershipVersion += 1;
    setState(std::move(next));
    if (draft) startPreviewRun({file});
}

void UploaderController::forgetRemoved(const StagedFile& file) {
    if (!file) return;
    auto it = awaitingUndo_.find(file->path);
    if (it == awaitingUndo_.end()) return;
    if (--it->second <= 0) awaitingUndo_.erase(it);
    releaseCopyIfUnused(file->path);
}

bool UploaderController::referenced(const std::string& path) const {
    if (awaitingUndo_.count(path)) return true;
    if (!disposed() && stillStaged(path)) return true;
    return false;
}

void UploaderController::releaseCopyIfUnused(const std::string& path) {
    if (!ownedCopies_.count(path) || referenced(path)) return;
    ownedCopies_.erase(path);
    if (!insideTemporaryDirectory(path)) return;
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

// ---------------------------------------------------------------------------
// Replacing a photo in place

std::optional<StagedFile> UploaderController::replaceInPlace(const std::string& oldPath, const ImageBytes& bytes,
                                                             const std::string& fileName, bool stampMessage,
                                                             bool startPreview) {
    if (disposed()) return std::nullopt;
    auto saved = saveBytesToTemporaryFile(bytes, fileName);
    if (!saved) return std::nullopt;
    auto dropWritten = [&] {
        std::error_code ec;
        std::filesystem::remove(saved->path, ec);
    };
    if (saved->path == oldPath) return std::nullopt;
    const int at = state().indexOfPath(oldPath);
    if (at < 0) {
        dropWritten();
        return std::nullopt;
    }
    StagedFile replacement = stagedFile(PickedFile::onDisk(saved->path, std::string("image/jpeg"), saved->size));
    ownedCopies_.insert(saved->path);
    UploaderState next = state();
    next.files[static_cast<std::size_t>(at)] = replacement;
    auto remap = [&](auto& map) {
        auto it = map.find(oldPath);
        if (it == map.end()) return;
        auto value = std::move(it->second);
        map.erase(it);
        map[saved->path] = std::move(value);
    };
    remap(next.photoDrafts);
    remap(next.displayVariants);
    previewCache_.erase(oldPath);
    if (stampMessage) next.message = nowIso();
    setState(std::move(next));
    releaseCopyIfUnused(oldPath);
    if (startPreview) startPreviewRun({replacement});
    return replacement;
}

void UploaderController::setRotating(const std::string& path, bool on) {
    if (state().rotatingPaths.count(path) == (on ? 1u : 0u)) return;
    UploaderState next = state();
    if (on)
        next.rotatingPaths.insert(path);
    else
        next.rotatingPaths.erase(path);
    setState(std::move(next));
}

platform::Future<std::optional<StagedFile>> UploaderController::rotateOnce(StagedFile file, int turns) {
    auto self = shared_from_this();
    ImageBytes bytes;
    try {
        auto readingF = readPickedFile(*file);
        bytes = co_await std::move(readingF);
    } catch (...) {
        co_return std::nullopt;
    }
    if (disposed()) co_return std::nullopt;
    std::optional<ImageBytes> turned;
    try {
        auto rotateF = services_.rotate(std::move(bytes), turns);
        turned = co_await std::move(rotateF);
    } catch (...) {
        platform::noteIgnoredFailure("image rotation", std::current_exception());
    }
    if (!turned || disposed()) co_return std::nullopt;
    co_return replaceInPlace(file->path, *turned, uniqueTemporaryFileName("rot", *services_.clock), false, false);
}

platform::Future<void> UploaderController::rotateImage(int index) {
    auto self = shared_from_this();
    if (disposed() || index < 0 || index >= static_cast<int>(state().files.size())) co_return;
    StagedFile current = state().files[static_cast<std::size_t>(index)];
    if (auto it = pendingTurns_.find(current->path); it != pendingTurns_.end()) {
        it->second += 1;
        co_return;
    }
    int turns = 1;
    bool applied = false;
    while (turns % 4 != 0) {
        const std::string path = current->path;
        pendingTurns_[path] = 0;
        setRotating(path, true);
        auto onceF = rotateOnce(current, turns % 4);
        std::optional<StagedFile> next = co_await std::move(onceF);
        int extra = 0;
        if (auto it = pendingTurns_.find(path); it != pendingTurns_.end()) {
            extra = it->second;
            pendingTurns_.erase(it);
        }
        if (disposed()) co_return;
        setRotating(path, false);
        if (!next) break;
        applied = true;
        current = *next;
        turns = extra;
    }
    if (applied) startPreviewRun({current});
}

platform::Future<bool> UploaderController::applyScreenCrop(std::string path, ImageBytes bytes) {
    if (disposed()) return platform::makeReadyFuture(false);
    auto replaced = replaceInPlace(path, bytes, uniqueTemporaryFileName("screen", *services_.clock), true, true);
    return platform::makeReadyFuture(replaced.has_value());
}

platform::Future<bool> UploaderController::saveAnnotatedImage(AnnotationDrawing drawing, int index) {
    auto self = shared_from_this();
    if (disposed() || index < 0 || index >= static_cast<int>(state().files.size())) co_return false;
    const StagedFile file = state().files[static_cast<std::size_t>(index)];
    auto setLoading = [this](bool on) {
        if (disposed() || state().isLoading == on) return;
        UploaderState next = state();
        next.isLoading = on;
        setState(std::move(next));
    };
    setLoading(true);
    std::optional<ImageBytes> composited;
    try {
        auto readingF = readPickedFile(*file);
        auto bytes = co_await std::move(readingF);
        auto compositeF = services_.composite(std::move(drawing), std::move(bytes));
        composited = co_await std::move(compositeF);
    } catch (...) {
        platform::noteIgnoredFailure("drawing compositing", std::current_exception());
    }
    std::optional<StagedFile> replaced;
    if (composited && !disposed()) {
        const std::string name =
            "annotated_" + std::to_string(services_.clock->now().microsecondsSinceEpoch()) + ".jpg";
        replaced = replaceInPlace(file->path, *composited, name, false, true);
    }
    setLoading(false);
    co_return replaced.has_value();
}

platform::Future<void> UploaderController::applyFilter(int index) {
    auto self = shared_from_this();
    if (disposed() || index < 0 || index >= static_cast<int>(state().files.size())) co_return;
    const StagedFile file = state().files[static_cast<std::size_t>(index)];
    std::optional<FilterPickerRequest> request;
    try {
        auto readingF = readPickedFile(*file);
        auto bytes = co_await std::move(readingF);
        if (disposed()) co_return;
        auto decodeF = services_.decodeForFilter(bytes, kFilterPreviewWidth);
        request = co_await std::move(decodeF);
        if (request) request->sourceBytes = std::move(bytes);
    } catch (...) {
        platform::noteIgnoredFailure("filter preview decoding", std::current_exception());
    }
    if (!request || disposed()) co_return;
    request->fileName = file->name();
    std::optional<PickedFile> filtered;
    try {
        auto pickF = services_.pickFilter(std::move(*request));
        filtered = co_await std::move(pickF);
    } catch (...) {
        platform::noteIgnoredFailure("filter picking", std::current_exception());
    }
    if (!filtered || disposed()) co_return;
    // Written back to the photo found again by its path: the list may have
    // been reordered or shortened while the page was open.
    const int at = state().indexOfPath(file->path);
    if (at < 0 || filtered->path == file->path) {
        if (at < 0 && insideTemporaryDirectory(filtered->path)) {
            std::error_code ec;
            std::filesystem::remove(filtered->path, ec);
        }
        co_return;
    }
    if (stillStaged(filtered->path)) co_return;
    if (insideTemporaryDirectory(filtered->path)) ownedCopies_.insert(filtered->path);
    UploaderState next = state();
    next.files[static_cast<std::size_t>(at)] = stagedFile(std::move(*filtered));
    next.message = nowIso();
    setState(std::move(next));
    releaseCopyIfUnused(file->path);
}

platform::Future<void> UploaderController::cropImage(int) {
    if (disposed()) return platform::makeReadyFuture();
    UploaderState loading = state();
    loading.isLoading = true;
    setState(loading);
    UploaderState done = state();
    done.isLoading = false;
    setState(std::move(done));
    return platform::makeReadyFuture();
}

void UploaderController::reset() {
    if (disposed()) return;
    previewCache_.clear();
    pendingTurns_.clear();
    setState(UploaderState{});
}

}  // namespace quorvane
