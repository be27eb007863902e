#pragma once
// Asking where photos come from: the media source sheet (the library, the
// file sources; the camera and "Monitor or film" only where there is a
// camera) and the row of file-source buttons the uploader view shows.
#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <optional>

#include "app/services/import/cloud_file_sources.h"
#include "platform/async/future.h"

namespace platform {
class ProviderContainer;
template <class T>
class DialogHandle;
}  // namespace platform

namespace quorvane {

struct MediaSourceChoice {
    enum class Kind { library, camera, screenCapture, fileSource };
    Kind kind = Kind::library;
    std::shared_ptr<CloudFileSource> source;  // for fileSource
};

class MediaSourceBottomSheet : public Gtk::Box {
public:
    static constexpr int kMaxHeight = 300;
    static constexpr int kMaxHeightWithScreen = 372;
    MediaSourceBottomSheet(bool screenCropOn, CloudFileSources sources,
                           std::function<void(MediaSourceChoice)> choose);
    // The titles of the rows offered, in order.
    std::vector<std::string> titles() const { return titles_; }

private:
    std::vector<std::string> titles_;
};

// Shows the sheet over `context`; none when it is dismissed.
platform::Future<std::optional<MediaSourceChoice>> showMediaSourceSheet(Gtk::Widget& context,
                                                                        platform::ProviderContainer& container,
                                                                        bool screenCropOn);

// One outlined button per available file source; nothing at all without one.
class CloudSourceButtons : public Gtk::Box {
public:
    CloudSourceButtons(platform::ProviderContainer& container,
                       std::function<void(std::shared_ptr<CloudFileSource>)> pick);
};

}  // namespace quorvane
