#pragma once
// The buttons of the save widgets: an optional icon before a label, the
// label being the button's accessible name.
#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <string>

namespace quorvane {

// A centred row of the icon (none when empty) and the label.
Gtk::Box* saveButtonContent(const std::string& icon, const std::string& label);
// A button holding that row, keyed `name`.
Gtk::Button* saveButton(const std::string& icon, const std::string& label, const std::string& name);

}  // namespace quorvane
