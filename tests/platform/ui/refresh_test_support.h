#pragma once
// A pull-to-refresh whose refreshes wait for the test to end them.
#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/viewport.h>

#include <optional>

#include "platform/ui/pull_to_refresh.h"

namespace quorvane::testing {

struct WaitingRefreshes {
    int runs = 0;
    // The running refresh's promise, until the test completes it.
    std::optional<platform::Promise<void>> pending;

    // Fills `page` with a pull-to-refresh over `scrolled`.
    platform::PullToRefresh& addTo(Gtk::Box& page, Gtk::ScrolledWindow& scrolled) {
        auto* control = Gtk::make_managed<platform::PullToRefresh>(scrolled, [this] {
            ++runs;
            pending.emplace();
            return pending->future();
        });
        control->set_vexpand(true);
        page.pack_start(*control, Gtk::PACK_EXPAND_WIDGET);
        page.show_all();
        return *control;
    }
};

// The window the content of a viewport draws into, where a touchpad's
// scrolling arrives.
inline GdkWindow* viewportWindow(platform::PullToRefresh& control) {
    auto* viewport = dynamic_cast<Gtk::Viewport*>(control.scrolled().get_child());
    return viewport ? gtk_viewport_get_bin_window(viewport->gobj()) : nullptr;
}

}  // namespace quorvane::testing
