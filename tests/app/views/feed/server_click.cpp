// Kept out of the unity batches: Xlib's macros (None, Bool, Status) would
// reach every other file of the batch.
#include "tests/app/views/feed/server_click.h"

#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

namespace quorvane::feedtest {

bool clickThroughTheDisplayServer(GdkWindow* top, int x, int y) {
    if (!GDK_IS_X11_WINDOW(top)) return false;
    int ox = 0;
    int oy = 0;
    gdk_window_get_origin(top, &ox, &oy);
    Display* display = GDK_WINDOW_XDISPLAY(top);
    XTestFakeMotionEvent(display, -1, ox + x, oy + y, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
    return true;
}

}  // namespace quorvane::feedtest
