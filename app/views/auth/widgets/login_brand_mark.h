#pragma once
// The product's mark on the sign-in screens: the logo and the name, told to
// assistive technology as one image labelled "Quorvane".
#include <gtkmm/box.h>

namespace quorvane {

class LoginBrandMark : public Gtk::Box {
public:
    LoginBrandMark();
};

}  // namespace quorvane
