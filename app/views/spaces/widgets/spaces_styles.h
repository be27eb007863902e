#pragma once
// The look of the spaces tab, its rows and the space pickers.
#include <functional>

namespace Gtk {
class Widget;
}

namespace platform {
class ProviderContainer;
}

namespace quorvane {

void ensureSpacesStyles();

// Runs `ready` once the widget is inside a provider scope: at once when it
// already is, else when it is first placed under one.
void whenInSpacesScope(Gtk::Widget& widget, std::function<void(platform::ProviderContainer&)> ready);

}  // namespace quorvane
