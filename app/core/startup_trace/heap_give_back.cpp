#include "app/core/startup_trace/heap_give_back.h"

#include <malloc.h>

#include <memory>

namespace quorvane {

void giveBackFreeHeapPages() { malloc_trim(0); }

void giveBackHeapAfterStartup(JourneyTrace& trace, platform::Duration after, std::function<void()> giveBack) {
    auto schedule = [after, giveBack = std::move(giveBack)] {
        // The handle is dropped: the timer runs on, once, on the loop that
        // lasts as long as the program.
        platform::EventLoop::current().postDelayed(after, giveBack);
    };
    if (trace.released()) {
        schedule();
        return;
    }
    auto id = std::make_shared<std::uint64_t>(0);
    *id = trace.addReleasedListener([&trace, id, schedule] {
        // Removed in a later task: the trace is walking its listeners now.
        platform::EventLoop::current().post([&trace, id] { trace.removeReleasedListener(*id); });
        schedule();
    });
}

}  // namespace quorvane
