#include "platform/ui/input_observer.h"

#include <gtk/gtk.h>
#include <gtkmm/window.h>

#include <memory>
#include <vector>

#include "platform/async/lifetime.h"

namespace platform {

struct InputObserver::Impl {
    // Shared, so a callback that destroys the observer keeps itself alive
    // until it returns.
    std::shared_ptr<const std::function<void(const InputEvent&)>> onInput;
    std::shared_ptr<const std::function<bool(const InputEvent&)>> claim;
    GtkWidget* window = nullptr;
    std::vector<GtkEventController*> controllers;
    gulong scrollHook = 0;

    // Emits the press; true when the claim stops it.
    gboolean pressed(guint keyval, unsigned state) {
        InputEvent e{InputEvent::Kind::keyPress, keyval, state};
        auto alive = lifetime.token();
        emit(e);
        // The observer's owner may have gone on this key, and the observer
        // with it: the key then goes on unclaimed.
        if (!alive) return FALSE;
        auto ask = claim;
        return ask && *ask && (*ask)(e) ? TRUE : FALSE;
    }
    void emit(InputEvent e) {
        auto f = onInput;
        if (f && *f) (*f)(e);
    }
    static unsigned modifiersOf(GtkEventController* c) {
        GdkModifierType state = static_cast<GdkModifierType>(0);
        gtk_get_current_event_state(&state);
        (void)c;
        return state;
    }
    // Last, so it ends first.
    WidgetLifetime lifetime;
};

void InputObserver::setKeyClaim(std::function<bool(const InputEvent&)> claim) {
    impl_->claim = std::make_shared<const std::function<bool(const InputEvent&)>>(std::move(claim));
}

InputObserver::InputObserver(Gtk::Window& window, std::function<void(const InputEvent&)> onInput)
    : impl_(std::make_unique<Impl>()) {
    impl_->onInput = std::make_shared<const std::function<void(const InputEvent&)>>(std::move(onInput));
    impl_->window = GTK_WIDGET(window.gobj());
    g_object_add_weak_pointer(G_OBJECT(impl_->window), reinterpret_cast<gpointer*>(&impl_->window));
    gtk_widget_add_events(impl_->window, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                             GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK | GDK_KEY_PRESS_MASK |
                                             GDK_KEY_RELEASE_MASK);
    Impl* impl = impl_.get();

    // Capture phase: the window's controllers see each event first; none of
    // them claims it, so it goes on to its widget.
    GtkEventController* keys = gtk_event_controller_key_new(impl->window);
    g_signal_connect(keys, "key-pressed", G_CALLBACK(+[](GtkEventControllerKey*, guint keyval, guint, GdkModifierType state,
                                                        Impl* self) -> gboolean {
                         return self->pressed(keyval, static_cast<unsigned>(state));
                     }),
                     impl);
    g_signal_connect(keys, "key-released", G_CALLBACK(+[](GtkEventControllerKey*, guint keyval, guint,
                                                         GdkModifierType state, Impl* self) {
                         self->emit({InputEvent::Kind::keyRelease, keyval, static_cast<unsigned>(state)});
                     }),
                     impl);

    GtkEventController* motion = gtk_event_controller_motion_new(impl->window);
    g_signal_connect(motion, "motion", G_CALLBACK(+[](GtkEventControllerMotion*, double x, double y, Impl* self) {
                         self->emit({InputEvent::Kind::pointerMotion, 0, Impl::modifiersOf(nullptr), x, y});
                     }),
                     impl);

    GtkGesture* press = gtk_gesture_multi_press_new(impl->window);
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(press), 0);
    g_signal_connect(press, "pressed", G_CALLBACK(+[](GtkGestureMultiPress*, int, double x, double y, Impl* self) {
                         self->emit({InputEvent::Kind::buttonPress, 0, Impl::modifiersOf(nullptr), x, y});
                     }),
                     impl);
    g_signal_connect(press, "released", G_CALLBACK(+[](GtkGestureMultiPress*, int, double x, double y, Impl* self) {
                         self->emit({InputEvent::Kind::buttonRelease, 0, Impl::modifiersOf(nullptr), x, y});
                     }),
                     impl);

    // A scroll controller would claim every scroll event, even in the capture
    // phase, and no scrolled window of the window would scroll again; a hook
    // on the signal sees each event once, on the widget it is for, and
    // claims nothing.
    impl->scrollHook = g_signal_add_emission_hook(
        g_signal_lookup("scroll-event", GTK_TYPE_WIDGET), 0,
        +[](GSignalInvocationHint*, guint, const GValue* params, gpointer data) -> gboolean {
            auto* self = static_cast<Impl*>(data);
            auto* widget = GTK_WIDGET(g_value_get_object(&params[0]));
            auto* event = static_cast<GdkEvent*>(g_value_get_boxed(&params[1]));
            if (self->window && event && gtk_get_event_widget(event) == widget &&
                gtk_widget_get_toplevel(widget) == self->window)
                self->emit({InputEvent::Kind::scroll, 0, Impl::modifiersOf(nullptr)});
            return TRUE;
        },
        impl, nullptr);

    for (GtkEventController* c : {keys, motion, GTK_EVENT_CONTROLLER(press)}) {
        gtk_event_controller_set_propagation_phase(c, GTK_PHASE_CAPTURE);
        impl->controllers.push_back(c);
    }
}

InputObserver::~InputObserver() {
    if (impl_->scrollHook)
        g_signal_remove_emission_hook(g_signal_lookup("scroll-event", GTK_TYPE_WIDGET), impl_->scrollHook);
    for (GtkEventController* c : impl_->controllers) {
        g_signal_handlers_disconnect_by_data(c, impl_.get());
        gtk_event_controller_reset(c);
        g_object_unref(c);
    }
    if (impl_->window)
        g_object_remove_weak_pointer(G_OBJECT(impl_->window), reinterpret_cast<gpointer*>(&impl_->window));
}

}  // namespace platform
