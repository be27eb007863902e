#pragma once
// "Are You Sure You Want to Delete This Comment?": a small confirmation with
// "Yes, Delete", which runs the action and closes, and "No, Keep", which
// only closes. Escape and the scrim keep the thing too.
#include <functional>
#include <string>

#include "platform/async/future.h"

namespace Gtk {
class Widget;
}

namespace quorvane {

class ConfirmDeleteDialog {
public:
    // "Are You Sure You Want to Delete This " + itemName + "?"
    static std::string title(const std::string& itemName);
    // Completes when the dialog closes: true when the action ran.
    static platform::Future<bool> show(Gtk::Widget& context, std::string itemName, std::function<void()> onConfirm);
};

}  // namespace quorvane
