#pragma once
// The phone bottom bar, shared by the main page and the page shell: the five
// destinations, and, while none of them stands for the page shown, a layer
// of plain cells over the bar so that nothing looks selected and each cell
// still opens its destination.
#include <gtkmm/box.h>
#include <gtkmm/overlay.h>

#include <functional>
#include <string>
#include <vector>

namespace quorvane {

class UnselectedBottomNav : public Gtk::Overlay {
public:
    UnselectedBottomNav(bool hasSelection, std::vector<std::string> labels, std::function<void(int)> onSelected,
                        Gtk::Widget& bar);
    bool hasSelection() const { return hasSelection_; }

private:
    bool hasSelection_;
};

// Draws `bar` in the unselected form (no indicator, every glyph and label in
// the on-surface-variant colour) or in its usual form.
void unselectedNavBarTheme(Gtk::Widget& bar, bool unselected);

// The bar itself: one button per destination, keyed `keyPrefix` + id, the
// one at `selected` marked; `unread` badges the Messages glyph when given.
Gtk::Widget* bottomNavBar(const std::string& name, const std::string& keyPrefix, int selected,
                          std::function<void(int)> onSelected, const int* unread);

}  // namespace quorvane
