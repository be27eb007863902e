#include "app/services/activity/user_activity_listener.h"

#include <gtk/gtk.h>
#include <gtkmm/window.h>

#include "app/services/activity/user_activity_tracker.h"
#include "platform/ui/app_lifecycle.h"
#include "platform/ui/input_observer.h"

namespace quorvane {

UserActivityListener::UserActivityListener(Gtk::Widget& child, UserActivityTracker& tracker) : tracker_(tracker) {
    // It never takes focus itself; its descendants still do.
    set_can_focus(false);
    add(child);
    child.show();
    lifecycle_ = std::make_unique<platform::AppLifecycle>(*this);
    lifecycleSub_ = lifecycle_->changes().listen([this](platform::AppLifecycleState s) { tracker_.didChangeAppLifecycleState(s); });
    signal_hierarchy_changed().connect([this](Gtk::Widget*) { attachToWindow(); });
    attachToWindow();
}

UserActivityListener::~UserActivityListener() { lifecycleSub_.cancel(); }

void UserActivityListener::attachToWindow() {
    auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
    if (window == window_) return;
    observer_.reset();
    keysDown_.clear();
    window_ = window;
    if (!window) return;
    observer_ = std::make_unique<platform::InputObserver>(*window, [this](const platform::InputEvent& e) { onInput(e); });
}

bool UserActivityListener::eventIsInside() const {
    GdkEvent* event = gtk_get_current_event();
    if (!event) return false;
    GtkWidget* target = gtk_get_event_widget(event);
    gdk_event_free(event);
    GtkWidget* self = GTK_WIDGET(const_cast<GtkBin*>(gobj()));
    return target && (target == self || gtk_widget_is_ancestor(target, self));
}

void UserActivityListener::onInput(const platform::InputEvent& event) {
    using Kind = platform::InputEvent::Kind;
    switch (event.kind) {
        case Kind::buttonPress:
        case Kind::scroll:
            if (eventIsInside()) report();
            return;
        case Kind::keyPress: {
            // A press of a key already down is the keyboard's repeat.
            if (!keysDown_.insert(event.keyval).second) return;
            auto* window = static_cast<Gtk::Window*>(window_);
            Gtk::Widget* focus = window ? window->get_focus() : nullptr;
            if (!focus || focus == this || focus->is_ancestor(*this)) report();
            return;
        }
        case Kind::keyRelease: keysDown_.erase(event.keyval); return;
        default: return;
    }
}

void UserActivityListener::report() {
    const platform::MonoTime now = platform::EventLoop::current().now();
    if (lastReport_ && now - *lastReport_ < kReportEvery) return;
    lastReport_ = now;
    tracker_.recordActiveInteraction();
}

}  // namespace quorvane
