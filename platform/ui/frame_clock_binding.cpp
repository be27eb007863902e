#include "platform/ui/frame_clock_binding.h"

#include <gtk/gtk.h>

namespace platform {

FrameClockBinding::FrameClockBinding(GLibEventLoop& loop, GtkWidget* widget) : loop_(loop), widget_(widget) {
    g_object_add_weak_pointer(G_OBJECT(widget_), reinterpret_cast<gpointer*>(&widget_));
    realizeId_ = g_signal_connect_swapped(widget_, "realize", G_CALLBACK(+[](FrameClockBinding* self) {
                                              self->onRealize();
                                          }),
                                          this);
    unrealizeId_ = g_signal_connect_swapped(widget_, "unrealize", G_CALLBACK(+[](FrameClockBinding* self) {
                                                self->onUnrealize();
                                            }),
                                            this);
    destroyId_ = g_signal_connect_swapped(widget_, "destroy", G_CALLBACK(+[](FrameClockBinding* self) {
                                              self->onDestroy();
                                          }),
                                          this);
    loop_.setFrameRequester([this]() { request(); });
    if (gtk_widget_get_realized(widget_)) connectClock();
}

FrameClockBinding::~FrameClockBinding() {
    loop_.setFrameRequester(nullptr);
    disconnectClock();
    if (widget_) {
        g_signal_handler_disconnect(widget_, realizeId_);
        g_signal_handler_disconnect(widget_, unrealizeId_);
        g_signal_handler_disconnect(widget_, destroyId_);
        g_object_remove_weak_pointer(G_OBJECT(widget_), reinterpret_cast<gpointer*>(&widget_));
    }
}

void FrameClockBinding::connectClock() {
    disconnectClock();
    if (!widget_) return;
    GdkFrameClock* clock = gtk_widget_get_frame_clock(widget_);
    if (!clock) return;
    clock_ = g_object_ref(clock);
    afterPaintId_ = g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](FrameClockBinding* self) {
                                                 self->onAfterPaint();
                                             }),
                                             this);
}

void FrameClockBinding::disconnectClock() {
    if (!clock_) return;
    g_signal_handler_disconnect(clock_, afterPaintId_);
    g_object_unref(clock_);
    clock_ = nullptr;
    afterPaintId_ = 0;
}

void FrameClockBinding::request() {
    pending_ = true;
    if (!clock_) {
        if (widget_ && gtk_widget_get_realized(widget_)) connectClock();
        // Not realised yet: the request is served when it is.
        if (!clock_) return;
    }
    gdk_frame_clock_request_phase(static_cast<GdkFrameClock*>(clock_), GDK_FRAME_CLOCK_PHASE_PAINT);
}

void FrameClockBinding::onRealize() {
    connectClock();
    if (pending_ && clock_)
        gdk_frame_clock_request_phase(static_cast<GdkFrameClock*>(clock_), GDK_FRAME_CLOCK_PHASE_PAINT);
}

void FrameClockBinding::onUnrealize() { disconnectClock(); }

void FrameClockBinding::onAfterPaint() {
    if (!pending_) return;
    pending_ = false;
    loop_.frameDrawn();
}

void FrameClockBinding::onDestroy() {
    disconnectClock();
    // Without a window there are no frames: callbacks still run, on an idle.
    loop_.setFrameRequester(nullptr);
    if (pending_) {
        pending_ = false;
        loop_.frameDrawn();
    }
}

}  // namespace platform
