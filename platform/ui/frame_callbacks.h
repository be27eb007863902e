#pragma once
// After-frame work and frame requests on the current UI loop.
#include "platform/async/event_loop.h"

namespace platform {

// Runs `task` after the next frame has been painted; asks for that frame.
inline void addPostFrameCallback(Task task) { EventLoop::current().addPostFrameCallback(std::move(task)); }
// Asks for a frame without anything to run after it.
inline void requestFrame() { EventLoop::current().requestFrame(); }

}  // namespace platform
