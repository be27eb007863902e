#pragma once
// Waiting on the test loop while the local backend answers on its own
// threads: the loop's time moves on and its frames are drawn between looks.
#include <chrono>
#include <thread>

#include "tests/app/views/view_test_support.h"

namespace quorvane::viewtest {

template <class P>
bool jobsWaitFor(platform::TestEventLoop& loop, P done) {
    for (int i = 0; i < 500 && !done(); ++i) {
        settle(loop, 1);
        loop.advance(std::chrono::milliseconds(20));
        loop.pumpFrame();
        if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    settle(loop, 2);
    return done();
}

}  // namespace quorvane::viewtest
