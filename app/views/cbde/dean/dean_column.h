#pragma once
// A column no wider than its limit, centred in the width it gets: the
// framework's tabs and the student record read as one measure on a wide
// window and use the whole width on a narrow one.
#include <gtkmm/bin.h>

#include <algorithm>

namespace quorvane {

class DeanColumn : public Gtk::Bin {
public:
    explicit DeanColumn(int maxWidth) : maxWidth_(maxWidth) { set_hexpand(true); }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }
    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        minimum = natural = 0;
        if (const Gtk::Widget* c = get_child()) c->get_preferred_width(minimum, natural);
        natural = std::max(minimum, std::min(natural, maxWidth_));
    }
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override {
        minimum = natural = 0;
        if (const Gtk::Widget* c = get_child()) c->get_preferred_height_for_width(std::min(width, maxWidth_), minimum, natural);
    }
    void get_preferred_height_vfunc(int& minimum, int& natural) const override {
        minimum = natural = 0;
        if (const Gtk::Widget* c = get_child()) c->get_preferred_height(minimum, natural);
    }
    void get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const override {
        get_preferred_width_vfunc(minimum, natural);
    }
    void on_size_allocate(Gtk::Allocation& a) override {
        set_allocation(a);
        Gtk::Widget* c = get_child();
        if (c == nullptr || !c->get_visible()) return;
        int childMin = 0, childNat = 0;
        c->get_preferred_width(childMin, childNat);
        const int w = std::max(childMin, std::min(a.get_width(), maxWidth_));
        Gtk::Allocation inner(a.get_x() + std::max(0, (a.get_width() - w) / 2), a.get_y(), w, a.get_height());
        c->size_allocate(inner);
    }

private:
    int maxWidth_;
};

}  // namespace quorvane
