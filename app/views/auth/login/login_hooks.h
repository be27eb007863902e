#pragma once
// What the sign-in screens open that belongs to other areas: the password
// reset dialogs and the outside browser, as a value the container holds
// (loginHooksProvider). Each has a default; the production wiring overrides
// it with the password reset area's dialogs, and tests override it too.
#include <functional>
#include <string>

#include "platform/state/provider_types.h"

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

    static LoginHooks defaults();
};

// Kept; LoginHooks::defaults() unless overridden at the root.
extern const platform::Provider<LoginHooks> loginHooksProvider;

// The terms of service and privacy policy pages (build settings).
const char* termsOfServiceUrl();
const char* privacyPolicyUrl();

}  // namespace quorvane
