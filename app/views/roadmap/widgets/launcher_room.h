#pragma once
// The room a scrolling support page (the roadmap, the help centre) keeps
// under its end: its own space, or more where the floating launcher sits
// over the bottom of the page, so the last lines and chevrons scroll clear
// of the round button. It follows the window (wide or narrow) and the page.
namespace Gtk {
class ScrolledWindow;
class Widget;
}  // namespace Gtk

namespace quorvane {

void keepLauncherRoom(Gtk::ScrolledWindow& scrolled, Gtk::Widget& content, int ownSpace);

}  // namespace quorvane
