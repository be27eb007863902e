#pragma once
// A bottom sheet that the member drags between snap points, drawn on the
// sheet layer of the nearest OverlayHost. Its height is a fraction of the
// host's (the window's) height: it opens at `initial`, a release settles on
// the nearest point, and a drag below `lowest` closes it, as Escape and the
// scrim do, while it is dismissible. The drag handle at its top takes focus;
// Up and Down move it to the next point. The content scrolls inside.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/dialogs.h"

namespace platform {

struct SheetSnapPoints {
    double initial = 0.5;
    double lowest = 0.5;
    double highest = 0.5;
    // Further points between lowest and highest.
    std::vector<double> more;

    // Every point, ascending, without repeats; each within (0, 1].
    std::vector<double> all() const;
    // The point nearest to `fraction` (the lower one on a tie).
    double nearest(double fraction) const;
};

struct DraggableSheetOptions {
    // The sheet's accessible name; the content shows its own heading.
    std::string title;
    SheetSnapPoints snaps;
    bool dismissible = true;
    // Added to the sheet's surface, for a sheet styled apart from the rest.
    std::string styleClass;
};

namespace detail {
struct SheetControl;
std::shared_ptr<SheetControl> makeSheetControl(const DraggableSheetOptions& options);
// Shows the sheet with `content`; returns the closer. `onDismiss` runs
// when it is dismissed (Escape, the scrim, a drag below the lowest point).
std::function<void()> presentSheet(Gtk::Widget& context, Gtk::Widget& content, std::shared_ptr<SheetControl> control,
                                   std::shared_ptr<void> keepAlive, std::function<void()> onDismiss);
void setSheetDismissible(SheetControl& control, bool on);
bool sheetDismissible(const SheetControl& control);
void snapSheetTo(SheetControl& control, double fraction);
double sheetFraction(const SheetControl& control);
}  // namespace detail

template <class T>
class SheetHandle : public DialogHandle<T> {
public:
    // Off while the sheet must stay (a send running): Escape, the scrim and
    // a drag below the lowest point then leave it open.
    void setDismissible(bool on) { detail::setSheetDismissible(*control, on); }
    bool dismissible() const { return detail::sheetDismissible(*control); }
    // Moves to the snap point nearest `fraction`.
    void snapTo(double fraction) { detail::snapSheetTo(*control, fraction); }
    // The point the sheet rests at.
    double fraction() const { return detail::sheetFraction(*control); }

    // Internal.
    std::shared_ptr<detail::SheetControl> control;
};

template <class T>
using SheetBuilder = std::function<Gtk::Widget*(std::shared_ptr<SheetHandle<T>>)>;

// `build` makes the content (a managed widget) and keeps the handle to close
// the sheet with a value. The future completes when the sheet closes: the
// value given to close(), or none when it was dismissed.
template <class T>
Future<std::optional<T>> showDraggableSheet(Gtk::Widget& context, SheetBuilder<T> build,
                                            DraggableSheetOptions options = {}) {
    auto handle = std::make_shared<SheetHandle<T>>();
    Future<std::optional<T>> result = handle->promise.future();
    handle->control = detail::makeSheetControl(options);
    Gtk::Widget* content = build(handle);
    if (!content) {
        handle->dismiss();
        return result;
    }
    std::weak_ptr<SheetHandle<T>> weak = handle;
    handle->closer = detail::presentSheet(context, *content, handle->control, handle, [weak]() {
        if (auto h = weak.lock()) h->dismiss();
    });
    return result;
}

}  // namespace platform
