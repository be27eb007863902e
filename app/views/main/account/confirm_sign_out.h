#pragma once
// The one confirmation before a member signs out, shared by the account
// menu and the me hub.

namespace Gtk {
class Widget;
}

namespace quorvane {

// Asks "Are you sure you want to sign out?" over the window of `context`;
// on "Sign out" signs out with the provider container that encloses
// `context` (taken before the dialog opens, so the sign-out goes on even
// when `context` is gone by then). Cancelling does nothing further.
void confirmSignOut(Gtk::Widget& context);

}  // namespace quorvane
