#pragma once
// The profile form's photo picker: the round picker with the profile-photo
// crop, showing the picked file when there is one (no saved photo is
// passed, so it shows the empty avatar otherwise). It sits with the views
// because the picker does; the other ready-made fields are ProfileFormFields.
#include <optional>

#include "app/models/photo/picked_file.h"
#include "app/views/profile_photo/profile_photo_editing.h"

namespace quorvane {

ProfileImageEditView* buildProfileImageUpload(PickedImageAction onImagePicked, std::optional<PickedFile> imageFile);

}  // namespace quorvane
