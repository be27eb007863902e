#pragma once
// The photo area of the edit-case page and the article editors: the stored
// photos first, then the staged ones (one as the full card, several as a
// reorderable grid of tiles in the case layout; small boxes in the article
// grid), with a tile menu (View, Mark as Primary, Delete), the drop zone and
// the file-source buttons. Dropped files and folders come through the page's
// drop scope, or its own drop target when there is none.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/models/cdt/cdt_code.h"
#include "app/models/photo/photo_model.h"
#include "app/views/cases/create/photo_staging.h"
#include "app/views/photo/uploader_state.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider_container.h"

namespace platform {
class FileDropTarget;
class ReorderableItems;
}  // namespace platform

namespace quorvane {

class PhotoDropScopeState;
class StagedFileImage;

inline constexpr const char* kSetPrimaryFailedText = "Couldn't set this as your primary photo. Please try again.";

enum class ImageOption { view, edit, markPrimary, remove };

// One 82 by 82 tile of a stored or a staged photo; a click opens its menu.
class ImageBox : public Gtk::Button {
public:
    static constexpr int kSide = 82;
    struct Params {
        std::optional<PhotoModel> stored;
        StagedFile staged;
        int index = 0;
        bool isCover = false;
        bool isCaseLayout = false;
        std::string label;
    };
    explicit ImageBox(Params params);
    const Params& params() const { return params_; }
    // The menu's choices for this tile, in order.
    std::vector<ImageOption> options() const;
    StagedFileImage* stagedImage() const { return stagedImage_; }

private:
    Params params_;
    StagedFileImage* stagedImage_ = nullptr;
};

class ImageUploaderView : public Gtk::Box {
public:
    struct Params {
        std::vector<PhotoModel> existingPhotos;
        bool isCaseLayout = false;
        std::optional<CdtCode> cdtCode;
        std::function<void(const UploaderState&)> onStateChanged;
        std::function<void(const PhotoModel&)> onRemoveExistingPhoto;
        std::function<void(const PhotoModel&)> onExistingPhotoChanged;
    };
    ImageUploaderView(platform::ProviderContainer& container, Params params);
    ~ImageUploaderView() override;

    // The page's list changed (a removal confirmed, a cover flag moved).
    void setExistingPhotos(std::vector<PhotoModel> photos);
    const std::vector<PhotoModel>& existingPhotos() const { return params_.existingPhotos; }
    bool dragging() const { return dragging_; }
    platform::ReorderableItems* grid() const { return grid_; }

    // What the tile menu's choices run.
    void chooseOption(ImageBox& box, ImageOption option);
    platform::Future<void> markStoredAsPrimary(PhotoModel photo);
    platform::Future<void> deleteStored(PhotoModel photo);
    platform::Future<void> openPicker();
    platform::Future<void> stageDropped(std::vector<DroppedItem> items);

protected:
    void on_map() override;
    void on_unmap() override;

private:
    void show(const UploaderState& state);
    void buildArticle(const UploaderState& state);
    void buildCase(const UploaderState& state);
    Gtk::Widget* buildDropZone(bool any);
    ImageBox* storedBox(int index, int stagedCount);
    ImageBox* stagedBox(const UploaderState& state, int index);
    int storedCoverIndex() const;
    void bind();
    void release();
    void setDragging(bool on);

    platform::ProviderContainer& container_;
    Params params_;
    Gtk::Label count_;
    Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 12};
    Gtk::Box* dropZone_ = nullptr;
    Gtk::Box* cardHolder_ = nullptr;
    std::string cardPath_;
    platform::ReorderableItems* grid_ = nullptr;
    std::string layoutShape_;
    bool dragging_ = false;
    std::shared_ptr<PhotoDropMemory> memory_ = std::make_shared<PhotoDropMemory>();
    std::shared_ptr<PhotoDropScopeState> scope_;
    std::function<void()> detach_;
    std::function<void()> stopListening_;
    std::unique_ptr<platform::FileDropTarget> ownTarget_;
    platform::ProviderSubscription stateSub_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
