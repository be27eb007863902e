#pragma once
// What the privacy page's window tests read of the window: the shown widget
// of a name, the grouped row a widget sits in, and a dialog's own button by
// its label (not a row's design-system button).
#include <gtkmm/button.h>
#include <gtkmm/container.h>

#include <algorithm>
#include <functional>
#include <string>

#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_rows.h"
#include "tests/app/views/view_test_support.h"
#include "tests/app/views/visible_labels.h"

namespace quorvane::privacy_reads {

inline Gtk::Widget* mappedNamed(Gtk::Widget* root, const std::string& name) {
    for (Gtk::Widget* w : viewtest::findAll(root, name))
        if (w->get_mapped()) return w;
    return nullptr;
}

inline MGroupedRow* groupedRowOf(Gtk::Widget* w) {
    for (; w; w = w->get_parent())
        if (auto* r = dynamic_cast<MGroupedRow*>(w)) return r;
    return nullptr;
}

inline Gtk::Button* dialogButton(Gtk::Widget* root, const std::string& label) {
    Gtk::Button* found = nullptr;
    std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* x) {
        if (auto* b = dynamic_cast<Gtk::Button*>(x); b && !dynamic_cast<MButton*>(x) && x->get_mapped()) {
            const auto inside = viewtest::visibleLabels(b);
            if (b->get_label() == label || std::find(inside.begin(), inside.end(), label) != inside.end()) found = b;
        }
        if (auto* c = dynamic_cast<Gtk::Container*>(x))
            for (Gtk::Widget* child : c->get_children()) walk(child);
    };
    walk(root);
    return found;
}

}  // namespace quorvane::privacy_reads
