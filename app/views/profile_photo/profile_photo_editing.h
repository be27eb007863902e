#pragma once
// The round photo picker every screen with a profile picture uses, its
// source chooser ("Select Profile Image"), the crop of a picked photo, the
// member's own variant that also offers the Google photo, and the empty
// slot for a cloud photo source. None of them uploads: each hands a
// picked-file reference to its screen.
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>

#include <functional>
#include <optional>
#include <string>

#include "app/models/photo/photo_model.h"
#include "app/models/photo/picked_file.h"
#include "app/views/shared/avatar_crop/avatar_crop_dialog.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace quorvane {

using PickedImageAction = std::function<void(std::optional<PickedFile>)>;
using ProfilePhotoCropper = std::function<platform::Future<std::optional<PickedFile>>(Gtk::Widget&, PickedFile)>;

// Crops a picked photo: the crop, none when cancelled, the picked file as
// it is when the dialog cannot handle it.
platform::Future<std::optional<PickedFile>> cropProfilePhoto(Gtk::Widget& context, PickedFile file);
// Hands `file` on, cropped first when a cropper is given and the screen is
// still shown.
platform::Future<void> deliverPickedProfileImage(Gtk::Widget& context, ProfilePhotoCropper cropper,
                                                 PickedImageAction onImagePicked, std::optional<PickedFile> file);
// The crop dialog titled "Use your Google photo" over `source`.
platform::Future<AvatarCropOutcome> cropGooglePhoto(Gtk::Widget& context, platform::Future<AvatarBytes> source);

// The text for a failure to get the Google photo.
std::string googlePhotoFailureText(std::exception_ptr error);

struct UploadImageDialogParams {
    PickedImageAction onImagePicked;
    bool showDelete = false;
    std::function<void()> onDelete{};
    std::function<void()> onUseGooglePhoto{};
    int imageQuality = 50;
};
inline constexpr const char* kUploadImageDialogTitle = "Select Profile Image";
// Shows the chooser; completes when it has closed.
platform::Future<void> showUploadImageDialog(Gtk::Widget& context, UploadImageDialogParams params);

struct ProfileImageEditParams {
    std::optional<PickedFile> imageFile;
    std::optional<PhotoModel> photo;
    std::optional<std::string> imageUrl;
    PickedImageAction onImagePicked;
    double radius = 52;
    bool showDelete = false;
    std::function<void()> onDelete{};
    ProfilePhotoCropper cropper{};
    std::function<void()> onUseGooglePhoto{};
};

class ProfileImageEditView : public Gtk::Button {
public:
    explicit ProfileImageEditView(ProfileImageEditParams params);
    ~ProfileImageEditView() override;
    const ProfileImageEditParams& params() const { return params_; }
    // What it shows: "file", "photo" (the cached image) or "empty".
    const std::string& shown() const { return shown_; }

private:
    void open();
    ProfileImageEditParams params_;
    std::string shown_;
    platform::WidgetLifetime lifetime_;
};

class OwnProfilePhotoEditView : public Gtk::EventBox {
public:
    OwnProfilePhotoEditView(std::optional<PhotoModel> photo, std::optional<PickedFile> imageFile,
                            PickedImageAction onImagePicked);
    ~OwnProfilePhotoEditView() override;
    ProfileImageEditView* editView() const { return view_; }
    bool googlePhotoOffered() const { return googleAvailable_; }

private:
    void rebuild();
    platform::Future<void> useGooglePhoto();

    std::optional<PhotoModel> photo_;
    std::optional<PickedFile> imageFile_;
    PickedImageAction onImagePicked_;
    bool googleAvailable_ = false;
    ProfileImageEditView* view_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

// The cloud photo source's slot under the profile photo; empty here.
class ImportGooglePhotoButton : public Gtk::EventBox {
public:
    ImportGooglePhotoButton();
};

}  // namespace quorvane
