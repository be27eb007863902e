#include "platform/ui/input_observer.h"

#include <gtk/gtk.h>
#include <gtkmm/window.h>

#include <vector>

namespace platform {

struct InputObserver::Impl {
    std::function<void(const InputEvent&)> onInput;
    GtkWidget* window = nullptr;
    std::vector<GtkEventController*> controllers;

    void emit(InputEvent e) {
        if (onInput) onInput(e);
    }
    static unsigned modifiersOf(GtkEventController* c) {
        GdkModifierType state = static_cast<GdkModifierType>(0);
        gtk_get_current_event_state(&state);
        (void)c;
        return state;
    }
};

InputObserver::InputObserver(Gtk::Window& window, std::function<void(const InputEvent&)> onInput)
    : impl_(std::make_unique<Impl>()) {
    impl_->onInput = std::move(onInput);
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
                         self->emit({InputEvent::Kind::keyPress, keyval, static_cast<unsigned>(state)});
                         return FALSE;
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

    GtkEventController* scroll = gtk_event_controller_scroll_new(impl->window, GTK_EVENT_CONTROLLER_SCROLL_BOTH_AXES);
    g_signal_connect(scroll, "scroll", G_CALLBACK(+[](GtkEventControllerScroll*, double, double, Impl* self) -> gboolean {
                         self->emit({InputEvent::Kind::scroll, 0, Impl::modifiersOf(nullptr)});
                         return FALSE;
                     }),
                     impl);

    for (GtkEventController* c : {keys, motion, GTK_EVENT_CONTROLLER(press), scroll}) {
        gtk_event_controller_set_propagation_phase(c, GTK_PHASE_CAPTURE);
        impl->controllers.push_back(c);
    }
}

InputObserver::~InputObserver() {
    for (GtkEventController* c : impl_->controllers) {
        g_signal_handlers_disconnect_by_data(c, impl_.get());
        gtk_event_controller_reset(c);
        g_object_unref(c);
    }
    if (impl_->window)
        g_object_remove_weak_pointer(G_OBJECT(impl_->window), reinterpret_cast<gpointer*>(&impl_->window));
}

}  // namespace platform
