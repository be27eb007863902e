#pragma once
// Pull-to-refresh over a scrolled window. Pulling its top further down than
// it goes (a touchpad's smooth scrolling held at the top, or the overshoot
// of touch and kinetic scrolling) and letting go runs the refresh, and so do
// F5 and Ctrl+R while the control is on screen and no layer above it has
// focus. A progress ring shows while the refresh's future runs; one refresh
// runs at a time.
#include <gtkmm/overlay.h>

#include <functional>
#include <memory>

#include "platform/async/future.h"

namespace Gtk {
class ScrolledWindow;
}

namespace platform {

class PullToRefresh : public Gtk::Overlay {
public:
    // How far (in pixels, after the pull's resistance) the top must be
    // pulled for a release to refresh.
    static constexpr double kTriggerDistance = 64;

    // Wraps `scrolled` (a managed widget, taken as the main child).
    PullToRefresh(Gtk::ScrolledWindow& scrolled, std::function<Future<void>()> onRefresh);
    ~PullToRefresh() override;

    // Starts a refresh unless one runs; completes when the running one ends,
    // with its outcome.
    Future<void> refresh();
    bool isRefreshing() const;
    // How far the top is pulled now, in pixels; 0 when not pulled.
    double pullDistance() const;
    Gtk::ScrolledWindow& scrolled();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// A scrolled window that can be pulled even when its content fits: the
// content is at least as tall as the viewport and centred in it, padded by
// 32 on every side and at most 420 wide. Empty and error states sit in one
// so that pulling refreshes them too.
Gtk::ScrolledWindow& makeCenteredScrollable(Gtk::Widget& child);

}  // namespace platform
