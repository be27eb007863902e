#pragma once
// What the credential dialogs share: their header with its close button,
// the busy state of their buttons, and the snackbar host that outlives them.
#include <string>

namespace Gtk {
class Box;
class Button;
class Widget;
}  // namespace Gtk

namespace platform {
class SnackbarHost;
}

namespace quorvane {

// Icon, semibold title and a "Close" button that runs `onClose`.
Gtk::Box* credentialDialogHeader(const std::string& icon, const std::string& title, Gtk::Button** closeOut);
// Disables both buttons while busy; the filled one shows a spinner instead of `label`.
void credentialDialogBusy(Gtk::Button& cancel, Gtk::Button& confirm, const std::string& label, bool busy);
// Shows `message` on the window's snackbar host, which outlives the
// dialog (a dialog sits above the host, not inside it). `colorRole` empty
// is the default colour.
void credentialDialogSnack(Gtk::Widget& dialog, const std::string& message, const std::string& colorRole = "");
// A box that scrolls once the content is taller than the window allows.
Gtk::Widget* credentialDialogScroller(Gtk::Widget& content);

}  // namespace quorvane
