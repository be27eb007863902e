#pragma once
// The one staging controller every view of a case or article under edit
// works on. Headless: it holds the staged photos and the previews, turns,
// crops, annotates and filters them in place, and never uploads anything.
// Every asynchronous step checks after each wait that the controller is
// still alive and finds its photo again by path before writing a result.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/services/enhance_preview/enhance_preview_service.h"
#include "app/views/annotation/annotation_drawing.h"
#include "app/views/photo/uploader_state.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/state/notifier_provider.h"
#include "platform/time/clock.h"

namespace quorvane {

using ImageBytes = std::vector<std::uint8_t>;

// What the filter page is opened with: the photo's name and its pixels
// scaled to the page's width (RGBA, rows packed).
struct FilterPickerRequest {
    std::string fileName;
    int width = 0;
    int height = 0;
    ImageBytes rgba;
    ImageBytes sourceBytes;  // the photo as staged, for rendering at full size
};

// The heavy and outside steps, real by default, doubles in tests.
struct UploaderServices {
    std::function<platform::Future<EnhancePreviewResponse>(ImageBytes)> preview;
    std::function<platform::Future<std::optional<ImageBytes>>(ImageBytes, int quarterTurns)> rotate;
    std::function<platform::Future<std::optional<ImageBytes>>(AnnotationDrawing, ImageBytes)> composite;
    // Decodes upright to at most the width; none when it does not decode.
    std::function<platform::Future<std::optional<FilterPickerRequest>>(ImageBytes, int width)> decodeForFilter;
    // Shows the filter page; the file it returns replaces the photo.
    std::function<platform::Future<std::optional<PickedFile>>(FilterPickerRequest)> pickFilter;
    std::shared_ptr<const platform::Clock> clock;
};

extern const platform::Provider<UploaderServices> uploaderServicesProvider;

inline constexpr int kFilterPreviewWidth = 600;

class UploaderController : public platform::Notifier<UploaderState>,
                           public std::enable_shared_from_this<UploaderController> {
public:
    UploaderState build() override;

    platform::Future<void> uploadMedia(bool runPreviews, std::vector<PickedFile> files);
    void retryEnhancePreview(const std::string& path);
    std::optional<EnhancePreviewResult> previewFor(const std::string& path) const;

    void setCaption(const std::string& path, std::string caption);
    void setStage(const std::string& path, std::string stage);
    void clearAllStages();
    void setPrimaryFileIndex(int index);
    void reorderFile(int from, int to);

    // A removed photo's copy is kept for its Undo until restoreFile or
    // forgetRemoved says the offer is over.
    void removeFile(const StagedFile& file);
    void restoreFile(const StagedFile& file, std::optional<std::string> displayVariant,
                     std::optional<PhotoDraft> draft, int index, int coverIndex);
    void forgetRemoved(const StagedFile& file);

    platform::Future<void> rotateImage(int index);
    platform::Future<bool> applyScreenCrop(std::string path, ImageBytes bytes);
    platform::Future<bool> saveAnnotatedImage(AnnotationDrawing drawing, int index);
    // Completes when the filter page has answered (or the photo did not decode).
    platform::Future<void> applyFilter(int index);
    // No native crop editor on the desktop.
    platform::Future<void> cropImage(int index);
    void reset();

    bool disposed() const { return !lifetime_.alive() || !mounted(); }

private:
    using Queue = std::deque<StagedFile>;
    platform::Future<void> runEnhancePreviews(std::vector<StagedFile> files);
    platform::Future<void> previewWorker(std::shared_ptr<Queue> queue);
    void startPreviewRun(std::vector<StagedFile> files);
    bool previewsAvailable() const;
    bool stillStaged(const std::string& path) const;
    void markDisabled(const std::string& path);
    void setStatus(const std::string& path, EnhanceStatus status);
    void updateDraft(const std::string& path, const std::function<PhotoDraft(const PhotoDraft&)>& change);
    void setRotating(const std::string& path, bool on);

    platform::Future<std::optional<StagedFile>> rotateOnce(StagedFile file, int turns);
    // Writes the image as a new temporary file and puts it in the place of
    // the photo with `oldPath`; none when anything fails or it is gone.
    std::optional<StagedFile> replaceInPlace(const std::string& oldPath, const ImageBytes& bytes,
                                             const std::string& fileName, bool stampMessage, bool startPreview);
    std::string nowIso() const;

    // Copies this controller wrote go once nothing refers to them; the
    // member's own files are never touched.
    void releaseCopyIfUnused(const std::string& path);
    bool referenced(const std::string& path) const;

    UploaderServices services_;
    std::map<std::string, std::optional<EnhancePreviewResult>> previewCache_;
    std::map<std::string, int> pendingTurns_;
    std::set<std::string> ownedCopies_;
    std::map<std::string, int> awaitingUndo_;
    platform::ProviderSubscription availability_;
    // Ends when the provider is disposed.
    platform::WidgetLifetime lifetime_;
};

extern const platform::NotifierProvider<UploaderController> uploaderControllerProvider;

}  // namespace quorvane
