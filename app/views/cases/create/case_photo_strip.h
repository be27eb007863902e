#pragma once
// The photo area of the Create Case page: a title with the count, the
// patient-data hint and a horizontally scrolling strip of the staged photos
// after the add controls. Photos come from the library, the file sources and
// files dropped on the window (through the page's drop scope); a held press
// reorders them and a tap opens the photo's detail sheet. Every photo lives
// in the staging controller.
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <memory>
#include <optional>

#include "app/models/cdt/cdt_code.h"
#include "app/views/cases/create/photo_staging.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider_container.h"
#include "platform/ui/reorderable_items.h"

namespace quorvane {

class PhotoDropScopeState;

// The crossed-out eye with "Don't include names, faces or ID numbers."
Gtk::Widget* noPhiPickerHint(bool wrap);

struct UploaderState;
struct MediaSourceChoice;

class CasePhotoStrip : public Gtk::Box {
public:
    static constexpr int kTileSide = 104;
    static constexpr int kStripHeight = 112;

    CasePhotoStrip(platform::ProviderContainer& container, std::optional<CdtCode> procedureCode);
    ~CasePhotoStrip() override;

    bool dragging() const { return dragging_; }
    platform::ReorderableItems& items() { return *items_; }
    const PhotoDropMemory& dropMemory() const { return *memory_; }

    // The controls' actions, as their buttons run them.
    platform::Future<void> addFromLibrary();
    platform::Future<void> openMore();
    // What a drop on the bound scope runs.
    platform::Future<void> onDrop(std::vector<DroppedItem> items);

protected:
    void on_map() override;
    void on_unmap() override;

private:
    void show(const UploaderState& state);
    void buildHeader(int count);
    void bind();
    void release();
    void setDragging(bool on);
    platform::Future<void> stage(std::vector<PickedFile> files);
    platform::Future<void> afterSheet(MediaSourceChoice choice);

    platform::ProviderContainer& container_;
    std::optional<CdtCode> code_;
    Gtk::Label title_;
    Gtk::Label reorderHint_;
    Gtk::Box strip_{Gtk::ORIENTATION_HORIZONTAL, 0};
    Gtk::ScrolledWindow scroll_;
    platform::ReorderableItems* items_ = nullptr;
    Gtk::Label* dropHint_ = nullptr;
    int headerFor_ = -1;
    bool dragging_ = false;
    std::shared_ptr<PhotoDropMemory> memory_ = std::make_shared<PhotoDropMemory>();
    std::shared_ptr<PhotoDropScopeState> scope_;
    std::function<void()> detach_;
    std::function<void()> stopListening_;
    platform::ProviderSubscription stateSub_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
