#pragma once
// The seam of full-screen viewers: what would cover them (the floating
// launcher) is hidden for as long as the hold they take lives. Nothing by
// default; the wiring puts the launcher's in its place. Defined here, so a
// viewer's library links nothing of the launcher's.
#include <functional>
#include <memory>

#include "platform/state/provider.h"

namespace Gtk {
class Widget;
}

namespace quorvane {

using FullScreenHold = std::function<std::shared_ptr<void>(Gtk::Widget& viewer)>;

inline const platform::Provider<FullScreenHold> fullScreenHoldProvider(
    "fullScreenHoldProvider", [](platform::Ref) { return FullScreenHold{}; }, platform::Lifetime::kept);

}  // namespace quorvane
