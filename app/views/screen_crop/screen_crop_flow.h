#pragma once
// The screen crop between picking a photo and staging it, and over a photo
// already staged: the full-screen crop page and what its answer stages.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/models/photo/picked_file.h"
#include "app/services/screen_crop/screen_crop_engine.h"
#include "platform/async/future.h"
#include "platform/state/provider_types.h"

namespace Gtk {
class Widget;
}
namespace platform {
class ProviderContainer;
}

namespace quorvane {

struct ScreenCropResult {
    ScreenCropChoice choice = ScreenCropChoice::original;
    // The straightened JPEG, for `cropped`.
    std::optional<std::vector<std::uint8_t>> bytes;
};

// The engine's two steps as the page calls them; doubles in tests.
struct ScreenCropOperations {
    std::function<platform::Future<std::optional<ScreenCropPrepared>>(std::vector<std::uint8_t>, bool detect)> prepare;
    std::function<platform::Future<std::optional<std::vector<std::uint8_t>>>(std::vector<std::uint8_t>, CropQuad)>
        warp;
};

extern const platform::Provider<ScreenCropOperations> screenCropOperationsProvider;

// Pushes the crop page as a full-screen dialog on the nearest navigator.
// Closed without an answer (Escape, Back, no navigator): `original`.
platform::Future<ScreenCropResult> showScreenCropPage(Gtk::Widget& context, std::vector<std::uint8_t> bytes,
                                                      bool detect,
                                                      std::optional<ScreenCropPrepared> prepared = std::nullopt);

// The file to stage: `file` itself, or a new temporary JPEG of the
// straightened screen. Without `explicitRequest` the page shows only when
// the engine found a screen.
platform::Future<PickedFile> offerScreenCropBeforeStaging(Gtk::Widget& context,
                                                          platform::ProviderContainer& container, PickedFile file,
                                                          bool explicitRequest);

// "screen_<microseconds>_<counter>.jpg" in the session's temporary
// directory; none when it cannot be written.
std::optional<PickedFile> pickedFileFromScreenCrop(const std::vector<std::uint8_t>& bytes);

// What the page's answer stages in place of `picked`.
PickedFile screenCropStageChoice(const PickedFile& picked, const ScreenCropResult& result);

// Crop to screen over a photo already staged: opens the page on its bytes
// and puts a cropped answer in its place through the staging controller.
// True only when the photo was replaced.
platform::Future<bool> cropStagedPhotoToScreen(Gtk::Widget& context, platform::ProviderContainer& container,
                                               std::string path);

}  // namespace quorvane
