#pragma once
// The assistant's button on a case: it opens the case's assistant sheet.
// Until the assistant's case sheet lands it opens a sheet that says so.
#include <gtkmm/button.h>

#include <string>

namespace quorvane {

class AskVeskaButton : public Gtk::Button {
public:
    explicit AskVeskaButton(std::string caseId);
    void open();

private:
    std::string caseId_;
};

}  // namespace quorvane
