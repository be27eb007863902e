#pragma once
// Two members and a real window: the screen under test in a snackbar host
// inside an overlay host that reads the test's container, GTK's pending
// events run, and a wait that runs them at each turn.
#include <gtkmm/window.h>

#include <memory>

#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/session/two_member_harness.h"

namespace quorvane::two_member {

class TwoMemberWindowTest : public TwoMemberTest {
protected:
    // A new window, `width` by `height` when given, with `content` in its
    // snackbar host; the caller shows it.
    void placeInWindow(Gtk::Widget& content, int width = -1, int height = -1) {
        window = std::make_unique<Gtk::Window>();
        if (width > 0) window->set_default_size(width, height);
        auto* host = Gtk::make_managed<platform::OverlayHost>();
        snackbars = Gtk::make_managed<platform::SnackbarHost>();
        snackbars->add(content);
        host->add(*snackbars);
        window->add(*host);
        platform::ProviderScope::attach(*host, *container);
    }
    // Up to `eventsPerPump` of GTK's pending events.
    void pumpGtk() {
        for (int i = 0; i < eventsPerPump && gtk_events_pending(); ++i) gtk_main_iteration_do(false);
    }
    template <class P>
    bool shownWhen(P done) {
        return settleOpen([&] {
            pumpGtk();
            return done();
        });
    }

    int eventsPerPump = 50;
    std::unique_ptr<Gtk::Window> window;
    platform::SnackbarHost* snackbars = nullptr;
};

}  // namespace quorvane::two_member
