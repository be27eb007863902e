#pragma once
// Follows the size of the window a widget is in, for layouts that depend on
// it. The size is told on the loop turn after the window's layout pass, never
// inside it: a size request made from the window's own size-allocate is
// taken for the pass that is ending, and it leaves the widget's ancestors
// marked as waiting for a size query while the window is not, so every later
// request from below stops at them and nothing under them is laid out again.
#include <sigc++/connection.h>

#include <functional>

#include "platform/async/lifetime.h"

namespace Gtk {
class Widget;
}

namespace platform {

class WindowSizeWatch {
public:
    // `onChange(width, height)` runs after the window `owner` is in takes a
    // new size, and after `owner` enters a window that already has one.
    // As a member, declare it after what `onChange` uses, so it goes first.
    WindowSizeWatch(Gtk::Widget& owner, std::function<void(int width, int height)> onChange);
    ~WindowSizeWatch();
    WindowSizeWatch(const WindowSizeWatch&) = delete;
    WindowSizeWatch& operator=(const WindowSizeWatch&) = delete;

private:
    void follow();
    void sized(int width, int height);

    Gtk::Widget& owner_;
    std::function<void(int, int)> onChange_;
    sigc::connection hierarchy_;
    sigc::connection window_;
    int width_ = 0, height_ = 0;  // the latest size
    int toldWidth_ = 0, toldHeight_ = 0;
    bool pending_ = false;
    WidgetLifetime lifetime_;
};

}  // namespace platform
