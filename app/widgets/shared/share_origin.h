#pragma once
// Where a share was asked from, for the share sheet to anchor at.
#include "platform/ui/share_service.h"

namespace Gtk {
class Widget;
}

namespace quorvane {

// The widget's allocation in its window's coordinates, or the fallback when
// it is not shown or has an empty size.
platform::ShareOrigin shareOriginFor(Gtk::Widget& context);
// A 1 by 1 rectangle at the centre of the window (or, with no context, of
// the default screen); at (0, 0) when no size is known.
platform::ShareOrigin fallbackShareOrigin(Gtk::Widget* context = nullptr);

}  // namespace quorvane
