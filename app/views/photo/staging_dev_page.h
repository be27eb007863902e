#pragma once
// A development page that stages photos through the real staging
// controller before the case and article pages place the staging views:
// sample photos or dropped ones, their enhance previews and summaries, the
// edit view, the annotator, the screen crop, rotation, removal with Undo, the
// before-and-after comparison and a composer that takes one dropped photo.
#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/models/photo/picked_file.h"
#include "platform/async/lifetime.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

struct UploaderState;
class PhotoDropScope;

class StagingDevPage : public Gtk::Box {
public:
    static constexpr const char* kRouteName = "dev-staging";

    // Without a container the page takes the one above it once shown.
    explicit StagingDevPage(platform::ProviderContainer* container = nullptr);
    ~StagingDevPage() override;

    PhotoDropScope* scope() const { return scope_; }
    // Writes two generated photos to temporary files and stages them with previews.
    void stageSamples();
    // The text the composer shows for what it took.
    std::string composerAttachment() const { return attachment_; }

protected:
    void on_map() override;

private:
    void start(platform::ProviderContainer& container);
    void showState(const UploaderState& state);
    void stageDropped(std::vector<PickedFile> files, int found, int staged);
    void removeAt(int index);
    void compareAt(int index);
    void editAt(int index);

    platform::ProviderContainer* container_ = nullptr;
    PhotoDropScope* scope_ = nullptr;
    Gtk::Box* column_ = nullptr;
    Gtk::Box* rows_ = nullptr;
    Gtk::Widget* dropHint_ = nullptr;
    std::string attachment_;
    std::function<void()> detachDrop_;
    std::function<void()> stopDragging_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
