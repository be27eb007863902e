#pragma once
// A window showing a page under an overlay host (dialogs, sheets) and a
// snackbar host, in a container's scope: how the app's shell holds a page.
#include <gtkmm/window.h>

#include <memory>

#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"

namespace quorvane::viewtest {

struct HostedWindow {
    std::unique_ptr<Gtk::Window> window;
    platform::SnackbarHost* snacks = nullptr;
};

inline HostedWindow hostedWindow(platform::ProviderContainer& container, Gtk::Widget& content, int width, int height) {
    HostedWindow out;
    out.window = std::make_unique<Gtk::Window>();
    out.window->set_default_size(width, height);
    auto* overlays = Gtk::make_managed<platform::OverlayHost>();
    out.snacks = Gtk::make_managed<platform::SnackbarHost>();
    out.snacks->add(content);
    overlays->add(*out.snacks);
    out.window->add(*overlays);
    platform::ProviderScope::attach(*out.window, container);
    out.window->show_all();
    return out;
}

}  // namespace quorvane::viewtest
