#pragma once
// A journey against the local backend program itself, started on a free
// port in place of the backend in this process.
#include <chrono>
#include <string>

#include "tests/app/config/quorvane_app/app_journey.h"
#include "tests/devserver/devserver_session.h"

namespace quorvane::authviewtest {

class ProgramJourneyTest : public AppJourneyTest {
protected:
    void SetUp() override {
        inProcessBackend = false;
        AuthViewTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(devserver_session::start(child, {"--port", "0", "--ephemeral", "--quiet"}, port));
        backendUrl = "http://127.0.0.1:" + std::to_string(port);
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

    devserver_program::Child child;
    int port = 0;
};

}  // namespace quorvane::authviewtest
