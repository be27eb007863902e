#include "app/views/profile/widgets/profile_image_upload_field.h"

namespace quorvane {

ProfileImageEditView* buildProfileImageUpload(PickedImageAction onImagePicked, std::optional<PickedFile> imageFile) {
    ProfileImageEditParams params;
    params.imageFile = std::move(imageFile);
    params.onImagePicked = std::move(onImagePicked);
    params.radius = 52;
    params.cropper = cropProfilePhoto;
    return Gtk::make_managed<ProfileImageEditView>(std::move(params));
}

}  // namespace quorvane
