#include "platform/ui/chip_row.h"

#include <algorithm>

namespace platform {

ChipRow::ChipRow(int spacing, int lineSpacing)
    : Glib::ObjectBase("PlatformChipRow"), spacing_(spacing), lineSpacing_(lineSpacing) {
    set_has_window(false);
    set_redraw_on_allocate(false);
    get_style_context()->add_class("chip-row");
}

ChipRow::~ChipRow() {
    // Children still here are unparented so they are not left pointing at us.
    for (auto* child : std::vector<Gtk::Widget*>(children_)) child->unparent();
    children_.clear();
}

void ChipRow::append(Gtk::Widget& child) { add(child); }

void ChipRow::on_add(Gtk::Widget* child) {
    children_.push_back(child);
    child->set_parent(*this);
    if (get_visible()) queue_resize();
}

void ChipRow::on_remove(Gtk::Widget* child) {
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return;
    const bool wasVisible = child->get_visible();
    child->unparent();
    children_.erase(it);
    if (wasVisible && get_visible()) queue_resize();
}

void ChipRow::forall_vfunc(gboolean, GtkCallback callback, gpointer data) {
    // The callback may remove the child.
    for (auto* child : std::vector<Gtk::Widget*>(children_)) callback(child->gobj(), data);
}

GType ChipRow::child_type_vfunc() const { return Gtk::Widget::get_type(); }

Gtk::SizeRequestMode ChipRow::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

void ChipRow::get_preferred_width_vfunc(int& minimum, int& natural) const {
    minimum = 0;
    natural = 0;
    bool first = true;
    for (auto* child : children_) {
        if (!child->get_visible()) continue;
        int min = 0, nat = 0;
        child->get_preferred_width(min, nat);
        minimum = std::max(minimum, min);
        natural += nat + (first ? 0 : spacing_);
        first = false;
    }
}

int ChipRow::layOut(int width, bool apply, int x0, int y0) const {
    int x = 0, y = 0, lineHeight = 0;
    bool lineEmpty = true;
    for (auto* child : children_) {
        if (!child->get_visible()) continue;
        int minW = 0, natW = 0;
        child->get_preferred_width(minW, natW);
        const int w = std::min(natW, std::max(width, minW));
        if (!lineEmpty && x + spacing_ + w > width) {
            y += lineHeight + lineSpacing_;
            x = 0;
            lineHeight = 0;
            lineEmpty = true;
        }
        if (!lineEmpty) x += spacing_;
        int minH = 0, natH = 0;
        child->get_preferred_height_for_width(w, minH, natH);
        if (apply) {
            Gtk::Allocation a(x0 + x, y0 + y, w, natH);
            child->size_allocate(a);
        }
        x += w;
        lineHeight = std::max(lineHeight, natH);
        lineEmpty = false;
    }
    return lineEmpty && y == 0 ? 0 : y + lineHeight;
}

void ChipRow::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
    minimum = natural = layOut(width, false);
}

void ChipRow::get_preferred_height_vfunc(int& minimum, int& natural) const {
    int minW = 0, natW = 0;
    get_preferred_width_vfunc(minW, natW);
    get_preferred_height_for_width_vfunc(minW, minimum, natural);
}

void ChipRow::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
    get_preferred_width_vfunc(minimum, natural);
}

void ChipRow::on_size_allocate(Gtk::Allocation& allocation) {
    set_allocation(allocation);
    layOut(allocation.get_width(), true, allocation.get_x(), allocation.get_y());
}

}  // namespace platform
