#include "app/views/cases/upload/window_pointer_events.h"

#include <gtk/gtk.h>
#include <gtkmm/window.h>

#include "platform/ui/overlay_host.h"

namespace quorvane {

namespace {

// The event's own time stamp (milliseconds of the server's monotonic
// clock), or the loop's time when it carries none.
platform::MonoTime timeOf(const GdkEvent* e) {
    const guint32 ms = gdk_event_get_time(e);
    if (ms == GDK_CURRENT_TIME) return platform::EventLoop::current().now();
    return platform::MonoTime{} + std::chrono::milliseconds(ms);
}

CasePointerEvent translated(GdkEvent* e) {
    CasePointerEvent out;
    double x = 0, y = 0;
    gdk_event_get_root_coords(e, &x, &y);
    out.x = x;
    out.y = y;
    out.at = timeOf(e);
    switch (e->type) {
        case GDK_BUTTON_PRESS:
            out.kind = CasePointerEvent::Kind::press;
            break;
        case GDK_BUTTON_RELEASE:
            out.kind = CasePointerEvent::Kind::release;
            break;
        case GDK_TOUCH_BEGIN:
            out.kind = CasePointerEvent::Kind::press;
            break;
        case GDK_TOUCH_END:
            out.kind = CasePointerEvent::Kind::release;
            break;
        case GDK_TOUCH_CANCEL:
        case GDK_GRAB_BROKEN:
            out.kind = CasePointerEvent::Kind::cancel;
            break;
        default:
            out.kind = CasePointerEvent::Kind::other;
            break;
    }
    // A mouse button is one pointer; each touch sequence is one of its own.
    if (e->type == GDK_TOUCH_BEGIN || e->type == GDK_TOUCH_END || e->type == GDK_TOUCH_CANCEL)
        out.pointer = reinterpret_cast<std::uintptr_t>(gdk_event_get_event_sequence(e)) | 1u;
    else if (e->type == GDK_BUTTON_PRESS || e->type == GDK_BUTTON_RELEASE)
        out.pointer = static_cast<std::uint64_t>(e->button.button) << 1;
    return out;
}

}  // namespace

WindowPointerEvents::WindowPointerEvents(Gtk::Window& window) : window_(window.gobj()) {
    GtkWidget* widget = GTK_WIDGET(window.gobj());
    g_object_add_weak_pointer(G_OBJECT(widget), &window_);
    gtk_widget_add_events(widget, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_TOUCH_MASK);
    handler_ = g_signal_connect(widget, "captured-event",
                                G_CALLBACK(+[](GtkWidget*, GdkEvent* event, WindowPointerEvents* self) -> gboolean {
                                    self->dispatch(translated(event));
                                    return FALSE;  // the widgets still get it
                                }),
                                this);
}

WindowPointerEvents::~WindowPointerEvents() {
    if (!window_) return;
    g_signal_handler_disconnect(window_, handler_);
    g_object_remove_weak_pointer(G_OBJECT(window_), &window_);
}

int WindowPointerEvents::add(Listener listener) {
    if (!window_ || !listener) return 0;
    const int id = next_++;
    listeners_.emplace_back(id, std::move(listener));
    return id;
}

void WindowPointerEvents::remove(int id) {
    std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

void WindowPointerEvents::dispatch(const CasePointerEvent& event) {
    if (event.kind == CasePointerEvent::Kind::other) return;
    auto copy = listeners_;
    for (auto& [id, listener] : copy) listener(event);
}

int MainWindowPointerEvents::add(Listener listener) {
    if (!window_) {
        platform::OverlayHost* host = platform::OverlayHost::root();
        auto* window = host ? dynamic_cast<Gtk::Window*>(host->get_toplevel()) : nullptr;
        if (!window) return 0;
        window_ = std::make_unique<WindowPointerEvents>(*window);
    }
    return window_->add(std::move(listener));
}

void MainWindowPointerEvents::remove(int id) {
    if (window_) window_->remove(id);
}

}  // namespace quorvane
