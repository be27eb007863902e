#pragma once
// The full card of one staged photo: the picture in its enhancement state,
// Annotate, the stage, the caption, the cover, View, Rotate right, Crop to
// screen (while screen crop is on) and Remove with its Undo. It reads its own
// draft, the number of staged photos and its rotating flag, nothing else.
#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <optional>
#include <string>

#include "app/models/cdt/cdt_code.h"
#include "app/views/cases/components/staged_photo_picture.h"
#include "app/views/photo/uploader_state.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider_container.h"

namespace platform {
class SnackbarHost;
}

namespace quorvane {

class InputField;
class CdtStageDropdown;

class PhotoCard : public Gtk::Box {
public:
    struct Params {
        StagedFile file;
        int index = 0;
        int existingPhotoCount = 0;
        bool isCover = false;
        std::optional<CdtCode> procedureCode;
        std::optional<double> maxImageHeight;
    };
    static constexpr const char* kEnhancingText = "Enhancing…";
    static constexpr const char* kFailedText = "Couldn't clean this photo";
    static constexpr const char* kRemovedText = "Photo removed";

    PhotoCard(platform::ProviderContainer& container, Params params);
    ~PhotoCard() override;

    void update(int index, bool isCover, int existingPhotoCount);
    const StagedFile& file() const { return params_.file; }
    int index() const { return params_.index; }
    bool isCover() const { return params_.isCover; }
    std::string photoLabel() const;
    double aspectRatio() const { return aspect_; }
    // Which image area shows: "loading", "enhancing", "slider", "failed" or "plain".
    const std::string& imageState() const { return imageState_; }
    StagedPhotoPicture* picture() const { return picture_; }
    InputField& caption() { return *caption_; }

    // The actions, as their buttons run them.
    void remove();
    void cropToScreen();
    void view();

private:
    struct Watched {
        PhotoDraft draft;
        int fileCount = 0;
        bool rotating = false;
        bool operator==(const Watched&) const = default;
    };
    void load();
    void refresh();
    void buildImageArea();
    void buildActions();

    platform::ProviderContainer& container_;
    Params params_;
    Watched watched_;
    PhotoBytes loaded_;
    double aspect_ = 4.0 / 3.0;
    bool cropOffered_ = false;
    std::string imageState_;
    std::string builtFor_;
    Gtk::Box imageArea_{Gtk::ORIENTATION_VERTICAL, 6};
    StagedPhotoPicture* picture_ = nullptr;
    Gtk::Button annotate_;
    CdtStageDropdown* stage_ = nullptr;
    InputField* caption_ = nullptr;
    Gtk::Box actions_{Gtk::ORIENTATION_HORIZONTAL, 4};
    platform::ProviderSubscription watchSub_;
    platform::ProviderSubscription cropSub_;
    platform::WidgetLifetime lifetime_;
};

// The enhanced summary as the card writes it after its sparkle icon.
std::string statLineShown(const std::string& line);

// The snackbar host above `context`, else the window's root one: a sheet's
// layer lies outside the page's host.
platform::SnackbarHost* photoSnackbarHost(Gtk::Widget& context);

// Removes the staged photo after the current turn and offers "Undo" for 5
// seconds on the nearest snackbar host; the kept copy is let go when the
// offer ends. A photo no longer staged: nothing, no message.
void removeStagedPhotoWithUndo(Gtk::Widget& context, platform::ProviderContainer& container, StagedFile file);

}  // namespace quorvane
