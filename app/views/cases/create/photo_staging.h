#pragma once
// Staging picked and dropped photos through the staging controller, shared
// by the create-case strip and the uploader view: the decodable check, the
// capped and non-photo warnings, and dropped photos remembered by their drop
// key so a file dropped again is staged once, even after its staged copy got
// another path.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/models/photo/picked_file.h"
#include "app/views/photo/dropped_files.h"
#include "platform/async/event_loop.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace Gtk {
class Widget;
}
namespace platform {
class ProviderContainer;
}

namespace quorvane {

inline constexpr const char* kOnlyPhotosText = "Only photos can be added here.";
inline constexpr const char* kDroppedUndecodableText = "Some photos could not be decoded and were skipped.";

std::string skippedUndecodableMessage(int count);

// The warning snackbar on the nearest host of `context`.
void showPhotoWarning(Gtk::Widget& context, const std::string& text,
                      platform::Duration duration = std::chrono::seconds(4));

// Drop key to the path its drop was staged under.
struct PhotoDropMemory {
    std::map<std::string, std::string> keys;
};

// Picks: the decodable check, then uploadMedia. `context` is the view that
// `alive` watches; nothing is touched once it is gone.
platform::Future<void> stagePickedPhotos(Gtk::Widget& context, platform::ProviderContainer& container,
                                         std::vector<PickedFile> files, bool runPreviews,
                                         platform::WidgetLifetime::Token alive);

// Drops: collected from the disk (at most 30), warned about, de-duplicated
// against what is staged and what was dropped before, then staged.
platform::Future<void> stageDroppedPhotos(Gtk::Widget& context, platform::ProviderContainer& container,
                                          std::vector<DroppedItem> items, std::shared_ptr<PhotoDropMemory> memory,
                                          bool runPreviews, platform::WidgetLifetime::Token alive);

}  // namespace quorvane
