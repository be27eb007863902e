#pragma once
// What the vault's window tests read of the window: whether a shown label
// holds a text, and the shown button whose own label reads a text.
#include <gtkmm/button.h>
#include <gtkmm/container.h>

#include <string>
#include <vector>

#include "tests/app/views/view_test_support.h"

namespace quorvane::vaulttest {

inline bool showsText(Gtk::Widget* root, const std::string& text) {
    for (const auto& t : viewtest::labelTextsUnder(root))
        if (t.find(text) != std::string::npos) return true;
    return false;
}

inline Gtk::Button* shownButtonLabelled(Gtk::Widget* root, const std::string& text) {
    std::vector<Gtk::Widget*> todo{root};
    while (!todo.empty()) {
        Gtk::Widget* w = todo.back();
        todo.pop_back();
        if (auto* b = dynamic_cast<Gtk::Button*>(w); b && b->get_mapped() && b->get_label() == text) return b;
        if (auto* c = dynamic_cast<Gtk::Container*>(w))
            for (Gtk::Widget* child : c->get_children()) todo.push_back(child);
    }
    return nullptr;
}

}  // namespace quorvane::vaulttest
