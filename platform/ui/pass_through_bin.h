#pragma once
// A bin that asks its parent for exactly what its child asks for; the base
// of bins that change how their child is drawn or sized.
#include <gtkmm/bin.h>

namespace platform {

class PassThroughBin : public Gtk::Bin {
public:
    PassThroughBin();

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;

    // The child when it is shown, else null.
    Gtk::Widget* shownChild();
    const Gtk::Widget* shownChild() const;
};

}  // namespace platform
