#include "tests/platform/ui/display_server_input.h"

#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

namespace quorvane::testing {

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

bool keyThroughTheDisplayServer(GdkWindow* top, guint keyval) {
    if (!GDK_IS_X11_WINDOW(top)) return false;
    Display* display = GDK_WINDOW_XDISPLAY(top);
    const KeyCode code = XKeysymToKeycode(display, keyval);
    if (code == 0) return false;
    XSetInputFocus(display, GDK_WINDOW_XID(top), RevertToParent, CurrentTime);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XFlush(display);
    return true;
}

}  // namespace quorvane::testing
