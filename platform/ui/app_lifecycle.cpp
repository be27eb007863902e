#include "platform/ui/app_lifecycle.h"

#include <gtk/gtk.h>
#include <gtkmm/widget.h>

namespace platform {

const char* toString(AppLifecycleState state) {
    switch (state) {
        case AppLifecycleState::detached: return "detached";
        case AppLifecycleState::resumed: return "resumed";
        case AppLifecycleState::inactive: return "inactive";
        case AppLifecycleState::hidden: return "hidden";
        case AppLifecycleState::paused: return "paused";
    }
    return "unknown";
}

std::vector<AppLifecycleState> lifecycleSteps(AppLifecycleState from, AppLifecycleState to) {
    // One line: resumed, inactive, hidden, paused, detached.
    auto pos = [](AppLifecycleState s) {
        switch (s) {
            case AppLifecycleState::resumed: return 0;
            case AppLifecycleState::inactive: return 1;
            case AppLifecycleState::hidden: return 2;
            case AppLifecycleState::paused: return 3;
            case AppLifecycleState::detached: return 4;
        }
        return 4;
    };
    static const AppLifecycleState line[] = {AppLifecycleState::resumed, AppLifecycleState::inactive,
                                             AppLifecycleState::hidden, AppLifecycleState::paused,
                                             AppLifecycleState::detached};
    std::vector<AppLifecycleState> steps;
    int a = pos(from), b = pos(to);
    int dir = b > a ? 1 : -1;
    for (int r = a; r != b;) {
        r += dir;
        steps.push_back(line[r]);
    }
    return steps;
}

AppLifecycle::AppLifecycle(Gtk::Widget& widget) : widget_(widget.gobj()) {
    g_object_add_weak_pointer(G_OBJECT(widget_), &widget_);
    hierarchyHandler_ = g_signal_connect_swapped(widget_, "hierarchy-changed", G_CALLBACK(+[](AppLifecycle* self) {
                                                     self->watchWindow();
                                                 }),
                                                 this);
    destroyHandler_ = g_signal_connect_swapped(widget_, "destroy", G_CALLBACK(+[](AppLifecycle* self) {
                                                   self->onWidgetDestroyed();
                                               }),
                                               this);
    watchWindow();
    refresh();
}

AppLifecycle::~AppLifecycle() {
    if (window_) {
        for (auto id : windowHandlers_) g_signal_handler_disconnect(window_, id);
        g_object_remove_weak_pointer(G_OBJECT(window_), &window_);
    }
    if (widget_) {
        g_signal_handler_disconnect(widget_, hierarchyHandler_);
        g_signal_handler_disconnect(widget_, destroyHandler_);
        g_object_remove_weak_pointer(G_OBJECT(widget_), &widget_);
    }
}

void AppLifecycle::watchWindow() {
    GtkWidget* top = widget_ ? gtk_widget_get_toplevel(GTK_WIDGET(widget_)) : nullptr;
    void* window = GTK_IS_WINDOW(top) ? top : nullptr;
    if (window == window_) return;
    if (window_) {
        for (auto id : windowHandlers_) g_signal_handler_disconnect(window_, id);
        g_object_remove_weak_pointer(G_OBJECT(window_), &window_);
    }
    windowHandlers_.clear();
    window_ = window;
    if (window_) {
        g_object_add_weak_pointer(G_OBJECT(window_), &window_);
        auto cb = G_CALLBACK(+[](AppLifecycle* self) { self->refresh(); });
        for (const char* signal : {"notify::is-active", "map", "unmap", "window-state-event"})
            windowHandlers_.push_back(g_signal_connect_data(window_, signal, cb, this, nullptr, G_CONNECT_SWAPPED));
        windowHandlers_.push_back(g_signal_connect_data(window_, "destroy", G_CALLBACK(+[](AppLifecycle* self) {
                                                            self->onWidgetDestroyed();
                                                        }),
                                                        this, nullptr, G_CONNECT_SWAPPED));
    }
    refresh();
}

void AppLifecycle::refresh() {
    if (!window_) {
        moveTo(widget_ ? AppLifecycleState::paused : AppLifecycleState::detached);
        return;
    }
    GtkWidget* w = GTK_WIDGET(window_);
    GdkWindow* gdk = gtk_widget_get_window(w);
    bool iconified = gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_ICONIFIED);
    if (!gtk_widget_get_mapped(w) || iconified)
        moveTo(AppLifecycleState::paused);
    else if (gtk_window_is_active(GTK_WINDOW(w)))
        moveTo(AppLifecycleState::resumed);
    else
        moveTo(AppLifecycleState::inactive);
}

void AppLifecycle::onWidgetDestroyed() { moveTo(AppLifecycleState::detached); }

void AppLifecycle::moveTo(AppLifecycleState target) {
    if (state_ == AppLifecycleState::detached && target == AppLifecycleState::detached) return;
    for (AppLifecycleState step : lifecycleSteps(state_, target)) {
        state_ = step;
        controller_.add(step);
    }
}

}  // namespace platform
