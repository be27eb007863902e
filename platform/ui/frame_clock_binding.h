#pragma once
// Ties the loop's frames to GTK's frame clock: asking the loop for a frame
// asks the clock for a paint, and after-frame callbacks run once the clock
// has painted.
#include "platform/async/glib_event_loop.h"

typedef struct _GtkWidget GtkWidget;

namespace platform {

class FrameClockBinding {
public:
    // `widget` is any widget of the window whose frames count.
    FrameClockBinding(GLibEventLoop& loop, GtkWidget* widget);
    ~FrameClockBinding();
    FrameClockBinding(const FrameClockBinding&) = delete;
    FrameClockBinding& operator=(const FrameClockBinding&) = delete;

    // Internal: signal handlers.
    void onRealize();
    void onUnrealize();
    void onAfterPaint();
    void onDestroy();

private:
    void request();
    void connectClock();
    void disconnectClock();

    GLibEventLoop& loop_;
    GtkWidget* widget_;
    void* clock_ = nullptr;
    unsigned long afterPaintId_ = 0;
    unsigned long realizeId_ = 0;
    unsigned long unrealizeId_ = 0;
    unsigned long destroyId_ = 0;
    bool pending_ = false;
};

}  // namespace platform
