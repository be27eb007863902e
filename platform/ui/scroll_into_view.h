#pragma once
// Scrolls a scrolled window so that a widget inside it comes to a point of
// the visible height (its top at 10 % of it), moving there over a duration.
#include "platform/ui/tween.h"

namespace Gtk {
class ScrolledWindow;
class Widget;
}  // namespace Gtk

namespace platform {

struct ScrollIntoViewOptions {
    // Where the target's top comes to rest, as a fraction of the visible
    // height measured from its top.
    double fraction = 0.1;
    TweenOptions tween{std::chrono::milliseconds(300), Curve::easeInOut, std::nullopt, false};
};

// Answers `finished` once the target is there (or as near as the content's
// bounds allow). Answers `cancelled` when `target` is not laid out inside
// `scrolled`, when a later call for the same window takes over, when the
// member scrolls with the wheel or touchpad meanwhile, or when the window
// goes. Reduced motion is read from the window's provider scope unless the
// options say. The target's place is read when called, so call it once the
// target is laid out (from an after-frame callback on a new page).
Future<TweenEnd> scrollIntoView(Gtk::ScrolledWindow& scrolled, Gtk::Widget& target,
                                ScrollIntoViewOptions options = {});

// The scroll value that puts `target` there now, within the content's
// bounds; none when `target` is not laid out inside `scrolled`.
std::optional<double> scrollValueFor(Gtk::ScrolledWindow& scrolled, Gtk::Widget& target, double fraction);

}  // namespace platform
