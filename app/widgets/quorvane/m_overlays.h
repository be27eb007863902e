#pragma once
// Toasts, the bottom sheet and the delete confirmation, drawn inside the
// window over its content: toasts on the snackbar host above the page and
// its layers, the sheet and the dialog as layers of the overlay host (the
// root widget mounts both, so they appear from any page).
#include <any>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/async/future.h"

namespace Gtk {
class Widget;
}
namespace platform {
class SnackbarController;
}

namespace quorvane {

enum class MToastTone { neutral, success, error };

// A toast on screen or gone; the snackbar host above the page shows it.
class MToastController {
public:
    explicit MToastController(std::shared_ptr<platform::SnackbarController> snackbar, bool persistent,
                              bool withAction, std::chrono::milliseconds displayTime);
    void close();
    bool showing() const;
    bool persistent() const { return persistent_; }
    bool hasAction() const { return withAction_; }
    std::chrono::milliseconds displayTime() const { return displayTime_; }
    // Its bar while it shows, else null.
    Gtk::Widget* widget() const;
    const std::string& message() const;
    // Runs the action (as the action button does) and closes.
    void triggerAction();

private:
    std::shared_ptr<platform::SnackbarController> snackbar_;
    bool persistent_ = false;
    bool withAction_ = false;
    std::chrono::milliseconds displayTime_{4000};
};

// Shows a toast on the snackbar host above `context`; nothing when there is
// none. The toast on screen makes way at once.
std::shared_ptr<MToastController> showMToast(Gtk::Widget& context, const std::string& message,
                                             MToastTone tone = MToastTone::neutral,
                                             std::optional<std::string> actionLabel = std::nullopt,
                                             std::function<void()> onAction = nullptr);

// What a sheet's body uses to close it with a value.
class MSheetHandle {
public:
    virtual ~MSheetHandle() = default;
    virtual void close(std::any value) = 0;
    virtual void dismiss() = 0;
};

// A modal bottom sheet with a drag handle, `title` as its heading and the
// body `builder` makes. Completes with the value it was closed with, or
// nothing when dismissed (Escape, a click outside). Fails with
// std::logic_error when there is no overlay host.
platform::Future<std::optional<std::any>> showMSheet(Gtk::Widget& context,
                                                     std::function<Gtk::Widget*(MSheetHandle&)> builder,
                                                     const std::string& title);

// The delete confirmation: true only when the member confirms; false when
// dismissed or when there is no overlay host.
platform::Future<bool> showMConfirmDialog(Gtk::Widget& context);

}  // namespace quorvane
