#pragma once
// The onboarding journeys' fixture: the wired application against the local
// backend, waited on in real time, and what another process reads of a node
// over the accessibility bus.
#include "tests/app/config/quorvane_app/app_journey.h"

#include "tests/app/views/a11y/atspi_probe_run.h"

namespace quorvane::authviewtest {

class OnboardingJourneyTest : public AppJourneyTest {
protected:
    void TearDown() override {
        window.reset();
        viewtest::settle(loop, 2);
        AppJourneyTest::TearDown();
    }
    bool waitFor(const std::function<bool()>& done) { return waitAnsweringInRealTime(done); }
    // What another process reads of the node with that accessible id.
    std::vector<a11y_probe::TreeNode> overTheBus(const std::string& id) {
        std::string failure;
        auto text = a11y_probe::run(QUORVANE_ATSPI_TREE_PROBE, {id}, [&](const auto& done) { return waitFor(done); }, &failure);
        if (!text) {
            ADD_FAILURE() << failure;
            return {};
        }
        return a11y_probe::treeNodesOf(*text);
    }
    static bool names(const std::vector<a11y_probe::TreeNode>& nodes, const std::string& text) {
        for (const auto& n : nodes)
            if (n.name == text || n.text == text) return true;
        return false;
    }
};

}  // namespace quorvane::authviewtest
