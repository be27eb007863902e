#pragma once
// What the notifications journeys look for in the windows of the process:
// a button by its label, and the entry of a row's overflow menu.
#include <gtkmm/button.h>
#include <gtkmm/container.h>
#include <gtkmm/menu.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/window.h>

#include <functional>
#include <string>

namespace quorvane::notifications_journey {

// A mapped button with that label in any of the process's windows.
inline Gtk::Button* buttonLabelled(const std::string& label) {
    std::function<Gtk::Button*(Gtk::Widget*)> walk = [&](Gtk::Widget* w) -> Gtk::Button* {
        if (!w || !w->get_mapped()) return nullptr;
        if (auto* b = dynamic_cast<Gtk::Button*>(w); b && b->get_label() == label) return b;
        if (auto* c = dynamic_cast<Gtk::Container*>(w))
            for (Gtk::Widget* child : c->get_children())
                if (Gtk::Button* found = walk(child)) return found;
        return nullptr;
    };
    for (Gtk::Window* top : Gtk::Window::list_toplevels())
        if (Gtk::Button* found = walk(top)) return found;
    return nullptr;
}

// The last entry of the overflow menu under `root` (a row's "Delete").
inline Gtk::MenuItem* overflowEntryUnder(Gtk::Widget* root) {
    Gtk::MenuItem* entry = nullptr;
    std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* w) {
        if (auto* m = dynamic_cast<Gtk::MenuButton*>(w); m && m->get_popup())
            for (Gtk::Widget* child : m->get_popup()->get_children())
                if (auto* item = dynamic_cast<Gtk::MenuItem*>(child)) entry = item;
        if (auto* c = dynamic_cast<Gtk::Container*>(w))
            for (Gtk::Widget* child : c->get_children()) walk(child);
    };
    walk(root);
    return entry;
}

}  // namespace quorvane::notifications_journey
