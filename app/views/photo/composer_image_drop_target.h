#pragma once
// The drop target around a message composer: a photo dragged onto it is
// attached (one at a time), anything else is refused with a short notice.
#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/models/photo/picked_file.h"

namespace platform {
class FileDropTarget;
}

namespace quorvane {

inline constexpr const char* kComposerDropNotPhotoText = "Only photos can be attached here.";
inline constexpr const char* kComposerDropFirstPhotoText = "Attached the first photo. Messages take one at a time.";

class ComposerImageDropTarget : public Gtk::Box {
public:
    ComposerImageDropTarget(Gtk::Widget& composer, std::function<void(PickedFile)> onImage);
    ~ComposerImageDropTarget() override;

    bool highlighted() const { return dragging_; }
    // What a drop of these paths does (the drop target calls it).
    void handleDrop(const std::vector<std::string>& paths);

private:
    void setDragging(bool dragging);

    std::function<void(PickedFile)> onImage_;
    bool dragging_ = false;
    std::unique_ptr<platform::FileDropTarget> target_;
};

}  // namespace quorvane
