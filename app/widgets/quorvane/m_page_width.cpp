#include "app/widgets/quorvane/m_page_width.h"

#include <algorithm>

namespace quorvane {

MPageWidth::MPageWidth(double maxWidth, Gtk::Widget* child)
    : Glib::ObjectBase("QuorvaneMPageWidth"), maxWidth_(maxWidth) {
    set_has_window(false);
    if (child) {
        add(*child);
        child->show();
    }
}

Gtk::SizeRequestMode MPageWidth::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

void MPageWidth::get_preferred_width_vfunc(int& minimum, int& natural) const {
    minimum = natural = 0;
    if (const Gtk::Widget* c = get_child(); c && c->get_visible()) {
        c->get_preferred_width(minimum, natural);
        const int cap = static_cast<int>(maxWidth_);
        minimum = std::min(minimum, cap);
        natural = std::min(std::max(natural, minimum), cap);
    }
}

void MPageWidth::get_preferred_height_vfunc(int& minimum, int& natural) const {
    int minW = 0, natW = 0;
    get_preferred_width_vfunc(minW, natW);
    get_preferred_height_for_width_vfunc(natW, minimum, natural);
}

void MPageWidth::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
    minimum = natural = 0;
    if (const Gtk::Widget* c = get_child(); c && c->get_visible())
        c->get_preferred_height_for_width(std::min(width, static_cast<int>(maxWidth_)), minimum, natural);
}

void MPageWidth::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
    get_preferred_width_vfunc(minimum, natural);
}

void MPageWidth::on_size_allocate(Gtk::Allocation& a) {
    set_allocation(a);
    Gtk::Widget* c = get_child();
    if (!c || !c->get_visible()) return;
    int minW = 0, natW = 0;
    c->get_preferred_width(minW, natW);
    const int width = std::max(minW, std::min(a.get_width(), static_cast<int>(maxWidth_)));
    int minH = 0, natH = 0;
    c->get_preferred_height_for_width(width, minH, natH);
    // Loose constraints: the child takes its natural height, at most the space.
    const int height = c->get_vexpand() ? a.get_height() : std::min(std::max(natH, minH), a.get_height());
    Gtk::Allocation child(a.get_x() + (a.get_width() - width) / 2, a.get_y() + (a.get_height() - height) / 2, width,
                          std::max(height, 1));
    c->size_allocate(child);
}

}  // namespace quorvane
