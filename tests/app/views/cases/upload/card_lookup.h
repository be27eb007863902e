#pragma once
// Finding the upload cards' parts in a window, for the tests that mount them.
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <algorithm>
#include <string>

#include "tests/app/widgets/quorvane/widget_tree.h"

namespace case_upload_cards {

inline Gtk::Widget* named(Gtk::Widget& root, const std::string& name) {
    if (root.get_name() == name) return &root;
    Gtk::Widget* found = nullptr;
    quorvane::uitest::forEachDescendant(root, [&](Gtk::Widget& w) {
        if (!found && w.get_name() == name) found = &w;
    });
    return found;
}

inline std::string labelOf(Gtk::Widget* w) {
    auto* label = dynamic_cast<Gtk::Label*>(w);
    return label ? std::string(label->get_text()) : std::string();
}

// The button of a snackbar (or any part of a window) that reads `text`.
inline Gtk::Button* buttonReading(Gtk::Widget& root, const std::string& text) {
    for (auto* b : quorvane::uitest::descendantsOf<Gtk::Button>(root)) {
        auto texts = quorvane::uitest::labelTexts(*b);
        if (b->get_label() == text || std::find(texts.begin(), texts.end(), text) != texts.end()) return b;
    }
    return nullptr;
}

}  // namespace case_upload_cards
