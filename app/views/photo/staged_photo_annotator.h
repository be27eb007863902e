#pragma once
// Opens the drawing editor over a staged photo and burns the drawing into
// it through the staging controller.
#include <optional>
#include <string>

#include "platform/async/future.h"

namespace Gtk {
class Widget;
}
namespace platform {
class ProviderContainer;
}

namespace quorvane {

inline constexpr const char* kAnnotationSaveFailedText = "Couldn't save the drawing. Try again.";

// Ignored while one is being opened or is open. Completes when the editor
// page has closed (at once when nothing opened).
platform::Future<void> openStagedPhotoAnnotator(Gtk::Widget& context, platform::ProviderContainer& container,
                                                int index, std::optional<int> existingPhotoCount = std::nullopt);

// The canvas's accessibility label.
std::string stagedAnnotatorLabel(int index, int stagedCount, std::optional<int> existingPhotoCount,
                                 const std::optional<std::string>& caption);

}  // namespace quorvane
