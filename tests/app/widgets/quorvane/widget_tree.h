#pragma once
// Finding widgets inside a component, for the tests.
#include <gtkmm/container.h>
#include <gtkmm/label.h>

#include <functional>
#include <string>
#include <vector>

namespace quorvane::uitest {

void forEachDescendant(Gtk::Widget& root, const std::function<void(Gtk::Widget&)>& f);
template <class T>
std::vector<T*> descendantsOf(Gtk::Widget& root) {
    std::vector<T*> out;
    forEachDescendant(root, [&](Gtk::Widget& w) {
        if (auto* t = dynamic_cast<T*>(&w)) out.push_back(t);
    });
    return out;
}
// The texts of the visible labels inside `root`, in tree order.
std::vector<std::string> labelTexts(Gtk::Widget& root);

}  // namespace quorvane::uitest
