#pragma once
// A menu anchored to a widget, drawn in the window's OverlayHost. Arrow keys
// move between items, Enter picks, Escape or a click outside closes.
#include <optional>
#include <string>
#include <vector>

#include "platform/async/future.h"

namespace Gtk {
class Widget;
}

namespace platform {

struct MenuItem {
    std::string id;
    std::string label;
    bool enabled = true;
    bool destructive = false;
    // Set: the item stands for a choice and shows a check mark when it is
    // the current one.
    std::optional<bool> checked{};
    // A themed icon before the label; none when empty.
    std::string icon{};
    // The item's widget name, for tests and support; none when empty.
    std::string name{};
    // At least this tall in pixels; 0: as its label needs.
    int minHeight = 0;
    // Shown on hover and focus, also while the item is disabled.
    std::string tooltip{};
    // A separator line above the item.
    bool dividerBefore = false;
};

// The id of the item picked, or none when the menu closed without a pick.
Future<std::optional<std::string>> showPopoverMenu(Gtk::Widget& anchor, std::vector<MenuItem> items);

}  // namespace platform
