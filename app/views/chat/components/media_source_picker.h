#pragma once
// The sheet in which a member chooses what to attach to a message: the
// photo library, each available file source, a case or an article. This
// desktop client has no camera row.
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/import/cloud_file_sources.h"
#include "app/utils/media_type.h"
#include "platform/async/future.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

// A kind of media, or a file source.
struct MediaSourceSelection {
    std::optional<MediaType> type;
    std::shared_ptr<CloudFileSource> source;
};

// 60 % of the screen's height, at least 300 and at most 500 pixels.
int mediaSourcePickerMaxHeight(int screenHeight);

class MediaSourcePicker : public Gtk::Box {
public:
    MediaSourcePicker(CloudFileSources sources, int screenHeight, std::function<void(MediaSourceSelection)> choose);
    // The labels of the rows, in order.
    const std::vector<std::string>& labels() const { return labels_; }
    int maxHeight() const { return maxHeight_; }

private:
    std::vector<std::string> labels_;
    int maxHeight_ = 0;
};

// The case glyph: a briefcase drawn from our own path.
class CaseGlyph : public Gtk::DrawingArea {
public:
    explicit CaseGlyph(int size = 20);

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
};

// Shows the picker over `context`; none when it is dismissed.
platform::Future<std::optional<MediaSourceSelection>> showMediaSourcePicker(Gtk::Widget& context,
                                                                           platform::ProviderContainer& container);

}  // namespace quorvane
