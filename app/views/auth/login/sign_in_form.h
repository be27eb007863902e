#pragma once
// The e-mail and password form of the login page and of the sign-in
// dialog: an error banner, the two fields, "Sign in" and "Forgot
// Password?". While busy it ignores pointer input and Enter.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>

#include <functional>
#include <memory>

#include "app/views/auth/login/login_hooks.h"
#include "platform/async/lifetime.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

class AuthErrorBanner;
class CButton;
class InputField;
class PasswordField;
class SignInFormController;

class SignInForm : public Gtk::EventBox {
public:
    // `onSuccess` runs after a successful sign-in (the dialog closes itself).
    SignInForm(platform::ProviderContainer& container, std::function<void()> onSuccess = {});
    ~SignInForm() override;

    InputField& emailField() { return *email_; }
    PasswordField& passwordField() { return *password_; }
    CButton& submitButton() { return *submit_; }
    Gtk::Button& forgotPasswordButton() { return *forgot_; }
    // The banner, when an error is shown.
    AuthErrorBanner* errorBanner() { return banner_; }
    SignInFormController& controller() { return *controller_; }

    void submit();

private:
    void refresh();

    std::shared_ptr<SignInFormController> controller_;
    LoginHooks hooks_;
    platform::WidgetLifetime lifetime_;
    Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 16};
    Gtk::Box bannerSlot_{Gtk::ORIENTATION_VERTICAL, 0};
    AuthErrorBanner* banner_ = nullptr;
    InputField* email_ = nullptr;
    PasswordField* password_ = nullptr;
    CButton* submit_ = nullptr;
    Gtk::Button* forgot_ = nullptr;
};

}  // namespace quorvane
