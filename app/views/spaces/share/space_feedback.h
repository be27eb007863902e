#pragma once
// What the space screens share: a snackbar on the nearest host (else the
// window's), and typed text with its surrounding white space cut.
#include <string>

namespace Gtk {
class Button;
class TextView;
class Widget;
}  // namespace Gtk

namespace quorvane {

// Nothing when no host is there to show it.
void showSpaceSnackbar(Gtk::Widget& near, const std::string& text, const std::string& colorRole = {});
std::string trimSpaceText(const std::string& text);
// Shows or hides a part of a form that its page's show_all() must not
// bring back while it is meant to be hidden.
void revealSpaceSection(Gtk::Widget& section, bool shown);
// Gives a labelled button the theme's "filled" or "outlined" look. GTK marks
// every labelled button "text-button", whose flat look wins; call it again
// after each set_label, which marks the button anew.
void styleSpaceButton(Gtk::Button& button, const std::string& look);
// A multi-line input framed, padded and at least `minHeight` high, with
// `hint` over it while it is empty (a text view has no placeholder).
Gtk::Widget* spaceTextArea(Gtk::TextView& view, const std::string& hint, int minHeight);

}  // namespace quorvane
