#pragma once
// What the program journeys read of the window over the accessibility bus:
// the nodes on screen as another process reads them, whether one of them
// has a name, a list of the named ones for a failure's message, and the
// icons' names a control must not be read by.
#include <gtest/gtest.h>
#include <gtkmm/container.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/widgets/quorvane/m_icon.h"
#include "tests/app/views/a11y/atspi_probe_run.h"

namespace quorvane::bus_reads {

using BusNode = a11y_probe::TreeNode;

// The window's nodes read by `probe`; a failure when it could not read them.
template <class Wait>
std::vector<BusNode> windowOverTheBus(const char* probe, Wait wait) {
    std::string failure;
    auto nodes = a11y_probe::readTree(probe, "-", wait, &failure);
    if (!nodes) ADD_FAILURE() << failure;
    return nodes.value_or(std::vector<BusNode>{});
}

inline bool named(const std::vector<BusNode>& nodes, const std::string& name, const std::string& role = "") {
    return std::any_of(nodes.begin(), nodes.end(),
                       [&](const BusNode& n) { return n.name == name && (role.empty() || n.role == role); });
}

inline std::string listOf(const std::vector<BusNode>& nodes) {
    std::string out;
    for (const BusNode& n : nodes)
        if (!n.name.empty()) out += n.role + " '" + n.name + "'\n";
    return out;
}

// The names and glyph texts of the icons under `root`.
inline std::set<std::string> iconNamesUnder(Gtk::Widget* root) {
    std::set<std::string> out;
    std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* w) {
        if (auto* icon = dynamic_cast<MIcon*>(w)) {
            out.insert(icon->iconName());
            out.insert(icon->get_text());
        }
        if (auto* c = dynamic_cast<Gtk::Container*>(w))
            for (Gtk::Widget* child : c->get_children()) walk(child);
    };
    if (root) walk(root);
    return out;
}

}  // namespace quorvane::bus_reads
