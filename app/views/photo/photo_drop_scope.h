#pragma once
// The drop scope of a page that stages case photos: files dragged from the
// file manager onto the page go, unfiltered and in order, to the one handler
// attached at the time (the photo strip or the uploader view), which decides
// which of them are photos. Descendants find the scope's state to attach
// their handler and to show their own highlight while `dragging`.
#include <gtkmm/box.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "app/views/photo/dropped_files.h"

namespace platform {
class FileDropTarget;
}

namespace quorvane {

// Always made with std::make_shared.
class PhotoDropScopeState : public std::enable_shared_from_this<PhotoDropScopeState> {
public:
    using Handler = std::function<void(const std::vector<DroppedItem>&)>;

    bool dragging() const { return dragging_; }
    void setDragging(bool dragging);
    // Hears every change of `dragging`; the returned function stops it.
    std::function<void()> listenDragging(std::function<void(bool)> listener);

    // The handler becomes the current one. The returned detach clears it
    // only while it is still that handler.
    std::function<void()> attach(Handler handler);
    bool hasHandler() const { return static_cast<bool>(handler_); }

    // Ends the drag; hands the items to the current handler unless the
    // scope's page is covered (a dialog or another page in front).
    void handleDrop(const std::vector<DroppedItem>& items);

    // Whether the scope's page is in front; set by the scope.
    std::function<bool()> isCurrent;

private:
    bool dragging_ = false;
    Handler handler_;
    int handlerId_ = 0;
    int nextHandlerId_ = 1;
    std::map<int, std::function<void(bool)>> listeners_;
    int nextListener_ = 1;
};

// Dropped paths as items: folders that exist are marked as folders and
// walked from the disk by the handler.
std::vector<DroppedItem> droppedItemsFromPaths(const std::vector<std::string>& paths);

class PhotoDropScope : public Gtk::Box {
public:
    explicit PhotoDropScope(Gtk::Widget& page);
    ~PhotoDropScope() override;

    // The nearest scope's state among the widget's ancestors, or null.
    static std::shared_ptr<PhotoDropScopeState> maybeOf(Gtk::Widget& widget);
    const std::shared_ptr<PhotoDropScopeState>& state() const { return state_; }

private:
    std::shared_ptr<PhotoDropScopeState> state_;
    std::unique_ptr<platform::FileDropTarget> target_;
};

}  // namespace quorvane
