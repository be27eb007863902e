#pragma once
// What the export journeys share: the wired application in a window, its
// shown widgets by key, and the window read by another process over the
// accessibility bus.
#include "tests/app/config/quorvane_app/app_journey.h"
#include "tests/app/views/a11y/atspi_probe_run.h"

namespace quorvane::authviewtest {

class ExportJourneyTest : public AppJourneyTest {
protected:
    // The mapped widget of that key, or none.
    Gtk::Widget* keyed(const std::string& key) {
        for (Gtk::Widget* w : viewtest::findAll(window.get(), key))
            if (w->get_mapped()) return w;
        return nullptr;
    }
    std::vector<a11y_probe::TreeNode> overTheBus() {
        std::string failure;
        auto text = a11y_probe::run(QUORVANE_ATSPI_TREE_PROBE, {"-"},
                                    [&](const auto& done) { return waitAnsweringInRealTime(done); }, &failure);
        if (!text) {
            ADD_FAILURE() << failure;
            return {};
        }
        return a11y_probe::treeNodesOf(*text);
    }
    static bool busHolds(const std::vector<a11y_probe::TreeNode>& nodes, const std::string& part) {
        for (const auto& n : nodes)
            if (n.name.find(part) != std::string::npos || n.text.find(part) != std::string::npos) return true;
        return false;
    }
};

}  // namespace quorvane::authviewtest
