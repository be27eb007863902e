#pragma once
// The privacy rows rebuild themselves on every change: the name of the
// focused widget inside a row, so the rebuild can give the keyboard focus
// back to its successor.
#include <gtkmm/container.h>

#include <string>

namespace quorvane {

std::string privacyFocusedName(Gtk::Container& box);
void privacyRestoreFocus(Gtk::Widget& root, const std::string& name);

}  // namespace quorvane
