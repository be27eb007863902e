#pragma once
// A journey against the local backend program itself, started on a free
// port in place of the backend in this process.
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <string>
#include <vector>

#include "tests/app/config/quorvane_app/app_journey.h"
#include "tests/app/journeys/bus_reads.h"
#include "tests/app/views/a11y/atspi_probe_run.h"
#include "tests/devserver/devserver_session.h"

namespace quorvane::authviewtest {

class ProgramJourneyTest : public AppJourneyTest {
protected:
    void SetUp() override {
        inProcessBackend = false;
        AuthViewTest::SetUp();
        std::vector<std::string> args{"--port", "0", "--ephemeral"};
        if (quietProgram) args.push_back("--quiet");
        args.insert(args.end(), programSettings.begin(), programSettings.end());
        ASSERT_NO_FATAL_FAILURE(devserver_session::start(child, args, port));
        backendUrl = "http://127.0.0.1:" + std::to_string(port);
    }
    // A fault for the program started with "--test-faults": POST /test/faults
    // with `plan`.
    void fault(const nlohmann::ordered_json& plan) {
        httplib::Client client("127.0.0.1", port);
        auto r = client.Post("/test/faults", plan.dump(), "application/json");
        ASSERT_TRUE(r && r->status == 200) << (r ? r->body : "no answer");
    }
    // The loop, virtual time moving on while the program answers in real
    // time, until `done` holds; at most about thirty seconds.
    template <class P>
    bool waitFor(P done) {
        for (int i = 0; i < 1500 && !done(); ++i) {
            loop.runUntil([&] { return done(); }, std::chrono::milliseconds(20));
            loop.advance(std::chrono::milliseconds(20));
            while (gtk_events_pending()) gtk_main_iteration_do(false);
            loop.pumpFrame();
        }
        viewtest::settle(loop, 2);
        return done();
    }
    // The demo member signed in through the login page with the program's
    // own demo password.
    void signInToTheProgram() {
        ASSERT_NO_FATAL_FAILURE(
            signInFromTheLoginPage(kDemoEmail, "quorvane-demo", [&](const auto& done) { return waitFor(done); }));
    }

#ifdef QUORVANE_ATSPI_TREE_PROBE
    // The window as another process reads it over the bus: what is on screen.
    std::vector<a11y_probe::TreeNode> overTheBus() {
        return bus_reads::windowOverTheBus(QUORVANE_ATSPI_TREE_PROBE, [&](const auto& done) { return waitFor(done); });
    }
#endif
    // The first widget of that name that is on screen, as the member sees it.
    Gtk::Widget* mapped(const std::string& name) {
        for (Gtk::Widget* w : viewtest::findAll(window.get(), name))
            if (w->get_mapped()) return w;
        return nullptr;
    }
    template <class W>
    W* shown(const std::string& name) {
        return dynamic_cast<W*>(mapped(name));
    }
    static bool named(const std::vector<a11y_probe::TreeNode>& nodes, const std::string& name,
                      const std::string& role = "") {
        return bus_reads::named(nodes, name, role);
    }
    // The named nodes, one a line, for a failure's message.
    static std::string listOf(const std::vector<a11y_probe::TreeNode>& nodes) { return bus_reads::listOf(nodes); }

    devserver_program::Child child;
    int port = 0;
    // More of the program's settings, set before SetUp ("--test-faults").
    std::vector<std::string> programSettings;
    // False: the program prints a line per answered request, which the test
    // then reads from `child` (or the pipe fills and the program stops).
    bool quietProgram = true;
};

}  // namespace quorvane::authviewtest
