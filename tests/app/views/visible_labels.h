#pragma once
// The texts of the visible labels under a widget, in tree order.
#include <gtkmm/container.h>
#include <gtkmm/label.h>

#include <functional>
#include <string>
#include <vector>

namespace quorvane::viewtest {

inline std::vector<std::string> visibleLabels(Gtk::Widget* root) {
    std::vector<std::string> out;
    std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* w) {
        if (!w || !w->get_visible()) return;
        if (auto* l = dynamic_cast<Gtk::Label*>(w)) out.push_back(l->get_text());
        if (auto* c = dynamic_cast<Gtk::Container*>(w))
            for (auto* child : c->get_children()) walk(child);
    };
    walk(root);
    return out;
}

}  // namespace quorvane::viewtest
