#pragma once
// Pieces the pickers share: their look and their row of actions.
#include <functional>
#include <string>

namespace Gtk {
class Box;
class Button;
}  // namespace Gtk

namespace platform::detail {

// Installs the pickers' look once per screen: the days' states must read
// the same in every theme, so it sits above the theme.
void ensurePickerStyles();

struct PickerActions {
    Gtk::Box* row = nullptr;
    Gtk::Button* cancel = nullptr;
    Gtk::Button* confirm = nullptr;
};
// Cancel and confirm at the end of a row; both managed.
PickerActions makePickerActions(const std::string& cancelLabel, const std::string& confirmLabel,
                                std::function<void()> onCancel, std::function<void()> onConfirm);

}  // namespace platform::detail
