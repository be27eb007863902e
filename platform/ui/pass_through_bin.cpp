#include "platform/ui/pass_through_bin.h"

namespace platform {

PassThroughBin::PassThroughBin() { set_has_window(false); }

Gtk::Widget* PassThroughBin::shownChild() {
    Gtk::Widget* child = get_child();
    return child && child->get_visible() ? child : nullptr;
}

const Gtk::Widget* PassThroughBin::shownChild() const {
    const Gtk::Widget* child = get_child();
    return child && child->get_visible() ? child : nullptr;
}

Gtk::SizeRequestMode PassThroughBin::get_request_mode_vfunc() const {
    const Gtk::Widget* child = shownChild();
    return child ? child->get_request_mode() : Gtk::SIZE_REQUEST_CONSTANT_SIZE;
}

void PassThroughBin::get_preferred_width_vfunc(int& minimum, int& natural) const {
    minimum = natural = 0;
    if (const Gtk::Widget* child = shownChild()) child->get_preferred_width(minimum, natural);
}

void PassThroughBin::get_preferred_height_vfunc(int& minimum, int& natural) const {
    minimum = natural = 0;
    if (const Gtk::Widget* child = shownChild()) child->get_preferred_height(minimum, natural);
}

void PassThroughBin::get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const {
    minimum = natural = 0;
    if (const Gtk::Widget* child = shownChild()) child->get_preferred_width_for_height(height, minimum, natural);
}

void PassThroughBin::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
    minimum = natural = 0;
    if (const Gtk::Widget* child = shownChild()) child->get_preferred_height_for_width(width, minimum, natural);
}

}  // namespace platform
