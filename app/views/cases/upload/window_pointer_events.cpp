#include "app/views/cases/upload/window_pointer_events.h"

#include <gtk/gtk.h>
#include <gtkmm/window.h>

#include "platform/ui/input_observer.h"
#include "platform/ui/overlay_host.h"

namespace quorvane {

WindowPointerEvents::WindowPointerEvents(Gtk::Window& window) : window_(window.gobj()) {
    GtkWidget* widget = GTK_WIDGET(window.gobj());
    g_object_add_weak_pointer(G_OBJECT(widget), &window_);
    // Seen in the capture phase, before any widget of the window, and let
    // through untouched.
    observer_ = std::make_unique<platform::InputObserver>(window, [this](const platform::InputEvent& e) {
        CasePointerEvent out;
        if (e.kind == platform::InputEvent::Kind::buttonPress) out.kind = CasePointerEvent::Kind::press;
        else if (e.kind == platform::InputEvent::Kind::buttonRelease) out.kind = CasePointerEvent::Kind::release;
        else return;
        out.x = e.x;
        out.y = e.y;
        out.at = platform::EventLoop::current().now();
        dispatch(out);
    });
}

WindowPointerEvents::~WindowPointerEvents() {
    observer_.reset();
    if (!window_) return;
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
