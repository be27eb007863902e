#pragma once
// What the space screens share: a snackbar on the nearest host (else the
// window's), and typed text with its surrounding white space cut.
#include <string>

namespace Gtk {
class Widget;
}

namespace quorvane {

// Nothing when no host is there to show it.
void showSpaceSnackbar(Gtk::Widget& near, const std::string& text, const std::string& colorRole = {});
std::string trimSpaceText(const std::string& text);
// Shows or hides a part of a form that its page's show_all() must not
// bring back while it is meant to be hidden.
void revealSpaceSection(Gtk::Widget& section, bool shown);

}  // namespace quorvane
