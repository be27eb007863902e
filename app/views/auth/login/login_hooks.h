#pragma once
// What the sign-in screens open that belongs to other areas: the password
// reset dialogs and the outside browser. Each has a default; the reset
// dialogs come with the password reset area, and tests replace them.
#include <functional>
#include <string>

namespace Gtk {
class Widget;
}

namespace quorvane {

struct LoginHooks {
    // Opens the reset dialog with this e-mail; none until that area arrives.
    std::function<void(Gtk::Widget& from, const std::string& initialEmail)> openPasswordReset;
    // Tells the member the password was reset; none until that area arrives.
    std::function<void(Gtk::Widget& from)> showPasswordResetSuccess;
    // Opens a web page in the outside browser (default: the URL launcher).
    std::function<void(const std::string& url)> openExternal;

    static LoginHooks& current();
    static LoginHooks defaults();
};

// The terms of service and privacy policy pages (build settings).
const char* termsOfServiceUrl();
const char* privacyPolicyUrl();

}  // namespace quorvane
