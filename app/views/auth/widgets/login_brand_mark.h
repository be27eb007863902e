#pragma once
// The product's mark on the sign-in screens: the logo and the name, told to
// assistive technology as one image labelled "Quorvane".
#include <gtkmm/box.h>

#include <string>

namespace quorvane {

// A file of the bundle's data folder ("assets/images/quorvane-logo.png"),
// or of the source tree's when the program runs from the build.
std::string bundledDataFile(const std::string& relative);

class LoginBrandMark : public Gtk::Box {
public:
    LoginBrandMark();
};

}  // namespace quorvane
