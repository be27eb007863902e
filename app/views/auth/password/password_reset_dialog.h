#pragma once
// Asking for a password-reset e-mail: a dialog with the address, "Send
// Reset Link" and "Cancel", drawn as a layer of the window's overlay host.
// And the alert the login page shows after a reset.
#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <functional>
#include <optional>
#include <string>

#include "app/views/auth/widgets/auth_error_banner.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/ui/widget_watch.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

class CButton;
class InputField;

class PasswordResetDialog : public Gtk::Box {
public:
    // `context` is the page it opens over; its toast says where the mail went.
    PasswordResetDialog(platform::ProviderContainer& container, Gtk::Widget& context, std::string initialEmail);
    ~PasswordResetDialog() override;

    static constexpr const char* kName = "passwordResetDialog";
    static constexpr const char* kSentMessage = "Check your email to finish resetting your password.";
    static constexpr const char* kNotSentMessage =
        "We couldn't send that reset email. Check the address and try again.";

    // Shows it over the window of `context`. Completes once it has closed:
    // true after a sent e-mail, false after "Cancel", Escape or a click
    // beside it, and false at once when the window has no place for it.
    static platform::Future<bool> show(Gtk::Widget& context, platform::ProviderContainer& container,
                                       std::string initialEmail = {});

    InputField& emailField() { return *email_; }
    CButton& sendButton() { return *send_; }
    Gtk::Button& cancelButton() { return cancel_; }
    // The error box, while one shows.
    AuthErrorBanner* errorBanner() { return errorSlot_.banner(); }
    bool submitting() const { return submitting_; }
    void submit();

private:
    platform::Future<void> send(std::string email);
    void setSubmitting(bool submitting);
    void setError(std::optional<std::string> message);
    void close(bool sent);

    platform::ProviderContainer& container_;
    platform::WidgetWatch context_;
    InputField* email_ = nullptr;
    CButton* send_ = nullptr;
    Gtk::Button cancel_{"Cancel"};
    AuthErrorSlot errorSlot_{"passwordResetDialog.error"};
    bool submitting_ = false;
    // Set by show(): takes the layer off and completes its future.
    std::function<void(bool sent)> onClose_;
    platform::WidgetLifetime lifetime_;
};

// "Password Reset Successful" over the window of `context`; completes once
// "OK" (or Escape) has closed it.
struct PasswordResetSuccessDialog {
    static constexpr const char* kTitle = "Password Reset Successful";
    static constexpr const char* kContent =
        "Your password has been successfully reset. You can now sign in with your new password.";
    static platform::Future<bool> show(Gtk::Widget& context);
};

}  // namespace quorvane
