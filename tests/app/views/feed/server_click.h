#pragma once
// A click as the mouse makes it: the display server moves the pointer to
// (x, y) of the toplevel `top` and delivers the button there, so whichever
// window is stacked at that point (an overlay's layer above a button's own
// input window) gets it first. False off an X display.
#include <gdk/gdk.h>

namespace quorvane::feedtest {

bool clickThroughTheDisplayServer(GdkWindow* top, int x, int y);

}  // namespace quorvane::feedtest
