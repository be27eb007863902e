#pragma once
// The sign-in form in a dialog (the application wizard offers it to
// applicants who already have an account): at most 400 wide and 500 high,
// scrolling, with the heading "Sign in" and a round close button. A
// successful sign-in closes it.
#include "platform/async/future.h"

namespace Gtk {
class Widget;
}
namespace platform {
class ProviderContainer;
}

namespace quorvane {

class LoginModalDialog {
public:
    // Completes when the dialog closes: true after a sign-in, false when
    // closed or dismissed.
    static platform::Future<bool> show(Gtk::Widget& context, platform::ProviderContainer& container);
};

}  // namespace quorvane
