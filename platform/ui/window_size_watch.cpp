#include "platform/ui/window_size_watch.h"

#include <glibmm/main.h>
#include <gtkmm/window.h>

#include "platform/async/event_loop.h"

namespace platform {

WindowSizeWatch::WindowSizeWatch(Gtk::Widget& owner, std::function<void(int, int)> onChange)
    : owner_(owner), onChange_(std::move(onChange)) {
    hierarchy_ = owner_.signal_hierarchy_changed().connect([this](Gtk::Widget*) { follow(); });
    follow();
}

WindowSizeWatch::~WindowSizeWatch() {
    lifetime_.end();
    hierarchy_.disconnect();
    window_.disconnect();
}

void WindowSizeWatch::follow() {
    window_.disconnect();
    auto* top = dynamic_cast<Gtk::Window*>(owner_.get_toplevel());
    if (!top || !top->get_is_toplevel()) return;
    window_ = top->signal_size_allocate().connect([this](Gtk::Allocation& a) { sized(a.get_width(), a.get_height()); });
    if (top->get_allocated_height() > 1) sized(top->get_allocated_width(), top->get_allocated_height());
}

void WindowSizeWatch::sized(int width, int height) {
    width_ = width;
    height_ = height;
    if (pending_) return;
    pending_ = true;
    auto tell = lifetime_.guard([this] {
        pending_ = false;
        if (width_ == toldWidth_ && height_ == toldHeight_) return;
        toldWidth_ = width_;
        toldHeight_ = height_;
        if (onChange_) onChange_(width_, height_);
    });
    if (EventLoop* loop = EventLoop::currentOrNull())
        loop->post(std::move(tell));
    else
        Glib::signal_idle().connect_once(std::move(tell));
}

}  // namespace platform
