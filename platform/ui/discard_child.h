#pragma once
// Taking a managed child out of its container for good. gtkmm hands a
// removed managed widget back to the caller instead of destroying it, so a
// plain remove() leaves the widget, everything inside it and whatever it
// subscribed to alive for the rest of the process.
#include <glibmm/main.h>
#include <gtkmm/container.h>

namespace platform {

// Removes `child` from `parent` at once and destroys it when the loop next
// runs, so a handler inside it that caused the removal can still return.
inline void discardChild(Gtk::Container& parent, Gtk::Widget& child) {
    parent.remove(child);
    Gtk::Widget* gone = &child;
    Glib::signal_idle().connect_once([gone] { delete gone; }, Glib::PRIORITY_HIGH);
}

}  // namespace platform
