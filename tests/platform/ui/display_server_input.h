#pragma once
// Input as the mouse and keyboard make it: the display server moves the
// pointer, presses the button or key, and the events come back through the
// X queue, so whichever window is stacked at that point (an overlay's layer
// above a button's own input window) or holds the focus gets them first.
// Each answers false off an X display. Programs that use it list
// display_server_input.cpp among their sources, outside the unity batches
// (Xlib's macros would reach the other files of a batch).
#include <gdk/gdk.h>

namespace quorvane::testing {

// A click of the first button at (x, y) of the toplevel `top`.
bool clickThroughTheDisplayServer(GdkWindow* top, int x, int y);
// Gives `top` the keyboard focus, then presses and releases the key.
bool keyThroughTheDisplayServer(GdkWindow* top, guint keyval);

}  // namespace quorvane::testing
