#pragma once
// Start-up leaves freed blocks all over the heap (GTK's parse of the style
// sheet alone takes some 5 MB at its peak, photos decode on the way to the
// first feed rows), which malloc keeps for later blocks: only the free end of
// the heap ever goes back by itself. Once the deferred start-up work is
// released and its first photos had `after` to come in, the heap's wholly
// free pages go back to the system, once per process.
#include <functional>

#include "app/core/startup_trace/journey_trace.h"
#include "platform/async/event_loop.h"

namespace quorvane {

// malloc_trim over every arena.
void giveBackFreeHeapPages();

// On `loop`; `giveBack` stands in for giveBackFreeHeapPages in tests.
void giveBackHeapAfterStartup(JourneyTrace& trace, platform::Duration after,
                              std::function<void()> giveBack = giveBackFreeHeapPages);

}  // namespace quorvane
