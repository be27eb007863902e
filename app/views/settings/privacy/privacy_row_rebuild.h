#pragma once
// The privacy rows rebuild themselves on every change: the old children go,
// the keyboard focus passes to the successor of the widget that had it (by
// its name), and a busy row shows a named spinner in place of its chevron.
#include <gtkmm/container.h>

#include <string>

namespace quorvane {

void privacyDestroyChildren(Gtk::Container& box);
std::string privacyFocusedName(Gtk::Container& box);
void privacyRestoreFocus(Gtk::Widget& root, const std::string& name);
// A running spinner that says what is running.
Gtk::Widget* privacyRowSpinner(const std::string& name);

}  // namespace quorvane
