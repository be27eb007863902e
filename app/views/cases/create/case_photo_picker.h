#pragma once
// Where the create-case strip and the uploader view get photos from: the
// photo library (the desktop's open dialog for several images) and the
// camera, which this desktop build does not have.
#include <memory>
#include <optional>
#include <vector>

#include "app/models/photo/picked_file.h"
#include "platform/async/future.h"
#include "platform/state/provider_types.h"

namespace quorvane {

inline constexpr int kPickerJpegQuality = 85;
inline constexpr int kPickerMaxWidth = 2400;

class CasePhotoPicker {
public:
    virtual ~CasePhotoPicker() = default;
    // Possibly empty.
    virtual platform::Future<std::vector<PickedFile>> pickGallery() = 0;
    virtual platform::Future<std::optional<PickedFile>> pickCamera() = 0;
};

class ImagePickerCasePhotoPicker : public CasePhotoPicker {
public:
    platform::Future<std::vector<PickedFile>> pickGallery() override;
    // No camera on the desktop: always none.
    platform::Future<std::optional<PickedFile>> pickCamera() override;
};

// Picked images wider than the picker's limit, re-encoded to it at the
// picker's quality (as temporary files); the others as they are. A file
// that does not decode is kept as it is.
platform::Future<std::vector<PickedFile>> limitPickedImageWidth(std::vector<PickedFile> files);

extern const platform::Provider<std::shared_ptr<CasePhotoPicker>> casePhotoPickerProvider;

}  // namespace quorvane
