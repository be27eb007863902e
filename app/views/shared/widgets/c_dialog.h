#pragma once
// The classic alert dialog: a title, a message and text buttons, drawn
// inside the window over a scrim. Confirmation kinds offer "Cancel" before
// the confirm button; the confirm button closes the dialog first and then
// runs its action. Escape and a click beside the dialog count as Cancel.
#include <functional>
#include <optional>
#include <string>

#include "platform/async/future.h"

namespace Gtk {
class Widget;
}

namespace quorvane {

enum class DialogType { alert, confirmation, deleteConfirmation };

struct CDialog {
    std::string title;
    std::string content;
    DialogType type = DialogType::alert;
    std::function<void()> onConfirm{};
    // "OK" when absent.
    std::optional<std::string> confirmLabel{};
    // "Cancel" when absent (a named keep action).
    std::optional<std::string> cancelLabel{};
    // Keys of the two buttons (widget name and accessible id), in place of
    // kCancelName and kConfirmName.
    std::optional<std::string> cancelKey{};
    std::optional<std::string> confirmKey{};
    // Closes as Cancel when the widget it was shown from is destroyed: a
    // question about a page that is gone is no question any more.
    bool closesWithContext = false;

    // Widget names of its parts, for tests and support.
    static constexpr const char* kName = "c-dialog";
    static constexpr const char* kCancelName = "c-dialog-cancel";
    static constexpr const char* kConfirmName = "c-dialog-confirm";

    // Shows it over the window of `context`. Completes once it has closed:
    // true after the confirm button (its action has run by then), false
    // after Cancel, Escape or a click beside it, and false at once when the
    // window has no place for dialogs.
    platform::Future<bool> show(Gtk::Widget& context) const;
};

}  // namespace quorvane
