#pragma once
// The assistant page's composer: the shared message composer in its
// assistant mode, made in this one place.
#include <functional>

namespace Gtk {
class Widget;
}

namespace platform {
class ProviderContainer;
}

namespace quorvane {

// A managed widget. `onActivity` runs after each send and whenever the text
// field gains the focus (the page scrolls to the newest message).
Gtk::Widget* createVeskaComposer(platform::ProviderContainer& container, std::function<void()> onActivity);
// Puts the focus in the text field of a composer made above.
void focusVeskaComposer(Gtk::Widget& composer);

}  // namespace quorvane
