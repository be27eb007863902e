#pragma once
// What the write cards' tests look for in a card: a widget by its key, the
// text on show, and the name assistive technology is told.
#include <gtkmm/container.h>
#include <gtkmm/label.h>

#include <atk/atk.h>

#include <string>

#include "app/widgets/quorvane/m_icon.h"

namespace quorvane::veskacardtest {

inline Gtk::Widget* named(Gtk::Widget* root, const std::string& name) {
    if (!root) return nullptr;
    if (root->get_name() == name) return root;
    if (auto* c = dynamic_cast<Gtk::Container*>(root))
        for (Gtk::Widget* child : c->get_children())
            if (auto* hit = named(child, name)) return hit;
    return nullptr;
}

// The text of the label of that key, "(none)" without one.
inline std::string labelText(Gtk::Widget* root, const std::string& name) {
    auto* l = dynamic_cast<Gtk::Label*>(named(root, name));
    return l ? std::string(l->get_text()) : std::string("(none)");
}

inline void visibleTexts(Gtk::Widget* root, std::string& out) {
    if (!root || dynamic_cast<MIcon*>(root) || !root->get_visible()) return;
    if (auto* l = dynamic_cast<Gtk::Label*>(root)) out += l->get_text() + "\n";
    if (auto* c = dynamic_cast<Gtk::Container*>(root))
        for (Gtk::Widget* child : c->get_children()) visibleTexts(child, out);
}

inline std::string visibleText(Gtk::Widget* root) {
    std::string out;
    visibleTexts(root, out);
    return out;
}

inline std::string spoken(Gtk::Widget* w) {
    AtkObject* a = w ? gtk_widget_get_accessible(w->gobj()) : nullptr;
    const char* n = a ? atk_object_get_name(a) : nullptr;
    return n ? n : "";
}

// The first widget of that type, other than `except`.
template <typename T>
T* findOf(Gtk::Widget* root, T* except = nullptr) {
    if (auto* hit = dynamic_cast<T*>(root); hit && hit != except) return hit;
    if (auto* c = dynamic_cast<Gtk::Container*>(root))
        for (Gtk::Widget* child : c->get_children())
            if (auto* hit = findOf<T>(child, except)) return hit;
    return nullptr;
}

}  // namespace quorvane::veskacardtest
