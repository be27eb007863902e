#pragma once
// Walking a window with the keyboard as a member does: what Tab reaches,
// in order, and what could take the focus at all.
#include <gtkmm/container.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <vector>

#include "tests/app/views/view_test_support.h"

namespace quorvane::viewtest {

// The controls Tab reaches from `first` (itself first), in order, until the
// focus comes round to it again or goes nowhere.
inline std::vector<Gtk::Widget*> tabWalk(Gtk::Window& window, platform::TestEventLoop& loop, Gtk::Widget& first,
                                         int most = 60) {
    // Keys reach a window only while it is the active one.
    window.present();
    giveToplevelFocus(window);
    first.grab_focus();
    settle(loop, 2);
    // Tab goes by where things are drawn: rows just added need a layout
    // pass first, or they sort by an allocation they do not have yet.
    paintFrames(window, loop, 1);
    std::vector<Gtk::Widget*> reached{window.get_focus()};
    for (int i = 0; i < most; ++i) {
        // Another program's window on the display may take the focus away.
        giveToplevelFocus(window);
        sendKey(window, loop, GDK_KEY_Tab);
        Gtk::Widget* f = window.get_focus();
        if (!f || f == reached.front()) break;
        reached.push_back(f);
    }
    return reached;
}

// The shown, sensitive widgets under `root` that take the focus.
inline void collectFocusable(Gtk::Widget* w, std::vector<Gtk::Widget*>& out) {
    if (!w || !w->get_visible() || !w->get_child_visible()) return;
    // A scrolled window takes the focus only when nothing in it does.
    if (w->get_can_focus() && w->is_sensitive() && !dynamic_cast<Gtk::ScrolledWindow*>(w)) out.push_back(w);
    if (auto* c = dynamic_cast<Gtk::Container*>(w))
        for (Gtk::Widget* child : c->get_children()) collectFocusable(child, out);
}
inline std::vector<Gtk::Widget*> focusableUnder(Gtk::Widget& root) {
    std::vector<Gtk::Widget*> out;
    collectFocusable(&root, out);
    return out;
}

}  // namespace quorvane::viewtest
