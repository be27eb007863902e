#pragma once
// The compact square tile of one staged photo: the picture (its enhanced
// preview once there is one), cover and enhanced badges, the stage chip and
// a small Annotate button. It reads only its own draft and the number of
// staged photos; the container keys it by path and tells it its place.
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include <functional>
#include <optional>
#include <string>

#include "app/models/cdt/cdt_code.h"
#include "app/views/cases/components/staged_photo_picture.h"
#include "app/views/photo/uploader_state.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider_container.h"

namespace quorvane {

class PhotoTile : public Gtk::Overlay {
public:
    struct Params {
        StagedFile file;
        int index = 0;
        int existingPhotoCount = 0;
        bool isCover = false;
        std::function<void()> onTap;
        std::optional<CdtCode> procedureCode;
    };
    static constexpr const char* kHint = "Opens stage, caption and edit options";

    PhotoTile(platform::ProviderContainer& container, Params params);
    ~PhotoTile() override;

    // The container's rebuild: a new place, cover flag or stored count.
    void update(int index, bool isCover, int existingPhotoCount);
    const StagedFile& file() const { return params_.file; }
    int index() const { return params_.index; }
    bool isCover() const { return params_.isCover; }

    std::string accessibleLabel() const;
    std::string stageText() const;
    Gtk::Button& button() { return button_; }
    Gtk::Button& annotateButton() { return annotate_; }
    StagedPhotoPicture& picture() { return picture_; }

private:
    struct Watched {
        PhotoDraft draft;
        int fileCount = 0;
        bool operator==(const Watched&) const = default;
    };
    void load();
    void refresh();

    platform::ProviderContainer& container_;
    Params params_;
    Watched watched_;
    PhotoBytes loaded_;
    PhotoBytes previewBytes_;
    std::optional<CdtStageList> stages_;
    Gtk::Button button_;
    Gtk::Overlay inner_;
    StagedPhotoPicture picture_{PictureFit::cover, true, 10};
    Gtk::Box veil_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Box badges_{Gtk::ORIENTATION_HORIZONTAL, 4};
    Gtk::Box chip_{Gtk::ORIENTATION_HORIZONTAL, 4};
    Gtk::Label chipText_;
    Gtk::Button annotate_;
    platform::ProviderSubscription draftSub_;
    platform::ProviderSubscription stagesSub_;
    platform::WidgetLifetime lifetime_;
};

// Reads the photo's bytes once (in memory when the handle holds them),
// then calls back on the loop; nothing when it cannot be read.
void readStagedPhotoBytes(const StagedFile& file, platform::WidgetLifetime& lifetime,
                          std::function<void(PhotoBytes)> done);

void ensurePhotoComponentStyles();

}  // namespace quorvane
