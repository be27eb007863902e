#pragma once
// Centres its child and caps the child's width; in a narrower space the
// child gets the full width. The height is not capped: a child shorter than
// the space is centred vertically.
#include <gtkmm/bin.h>

namespace quorvane {

class MPageWidth : public Gtk::Bin {
public:
    MPageWidth(double maxWidth, Gtk::Widget* child = nullptr);
    double maxWidth() const { return maxWidth_; }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
    void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    double maxWidth_;
};

}  // namespace quorvane
