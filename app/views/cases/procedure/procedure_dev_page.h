#pragma once
// A development page that shows the procedure widgets before the Create
// Case page exists: the procedure field, the photo tagging block for a demo
// case's codes, a stage field for the chosen code and the privacy
// statement, all reading the backend's code set.
#include <gtkmm/scrolledwindow.h>

namespace quorvane {

class ProcedureDevPage : public Gtk::ScrolledWindow {
public:
    static constexpr const char* kRouteName = "dev-procedure";
    // The demo case's codes, for the tagging block.
    static constexpr const char* kDemoCaseCodes[] = {"D2740", "D3330"};

    ProcedureDevPage();
};

}  // namespace quorvane
