#pragma once
// The page the edit view's Filter opens: a few looks rendered from the photo
// on a worker, the chosen one applied to the photo at full size and handed
// back as a new temporary file.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/models/photo/picked_file.h"
#include "app/views/photo/uploader_controller.h"
#include "platform/async/future.h"

namespace platform {
class Router;
}

namespace quorvane {

enum class FilterPreset { original, mono, warm, cool, vivid };

struct FilterPresetInfo {
    FilterPreset preset;
    const char* label;
    const char* key;  // widget name of its button
};
const std::vector<FilterPresetInfo>& filterPresets();

// The photo turned upright with the look applied, as JPEG; none when it
// does not decode. Synchronous: callers run it on a worker.
std::optional<ImageBytes> renderFilteredJpeg(const ImageBytes& encoded, FilterPreset preset, int quality = 92);
// The look applied to packed RGBA pixels (alpha kept), synchronously.
ImageBytes renderFilteredRgba(const ImageBytes& rgba, int width, int height, FilterPreset preset);

// Pushes the page on the router; the file it is popped with, or none.
platform::Future<std::optional<PickedFile>> presentFilterPage(platform::Router& router, FilterPickerRequest request);

// The controller's default way to show the page: on the router of the edit
// view in front (the only place the page is reached from); none when no
// edit view is showing.
platform::Future<std::optional<PickedFile>> pickFilterOnEditView(FilterPickerRequest request);
// Kept by each edit view while it lives; the newest one in front wins.
void registerFilterPageRouter(const void* owner, platform::Router* router);
void unregisterFilterPageRouter(const void* owner);

}  // namespace quorvane
