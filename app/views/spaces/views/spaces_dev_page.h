#pragma once
// A development page with the space share field and both space pickers,
// until the case form and the case's sharing sheet host them. The pickers
// allow the spaces the member has a role in, as those hosts do.
#include <gtkmm/scrolledwindow.h>

namespace Gtk {
class Label;
}

namespace quorvane {

class SpacePickersDevPage : public Gtk::ScrolledWindow {
public:
    SpacePickersDevPage();
    // What the last change reported.
    std::string resultText() const;

private:
    Gtk::Label* result_ = nullptr;
};

}  // namespace quorvane
