#pragma once
// The signed-in member's password change at "/password": the current, the
// new and the repeated password, "Change Password" and "Continue Without
// Changing". The work is ChangePassController's.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/scrolledwindow.h>

#include <memory>

#include "app/views/auth/password/change_pass_controller.h"
#include "platform/async/lifetime.h"

namespace platform {
class RouteContext;
struct RouterState;
class ProviderContainer;
class Router;
}  // namespace platform

namespace quorvane {

class CButton;
class PasswordField;

class ResetPassScreen : public Gtk::ScrolledWindow {
public:
    ResetPassScreen(platform::ProviderContainer& container, platform::Router* router);
    ~ResetPassScreen() override;

    PasswordField& currentPasswordField() { return *current_; }
    PasswordField& newPasswordField() { return *pass1_; }
    PasswordField& confirmPasswordField() { return *pass2_; }
    CButton& changeButton() { return *change_; }
    Gtk::Button& continueButton() { return continue_; }
    // Validates, then runs the change with the trimmed confirmation.
    void submit();

private:
    void onState(const ChangePassState& state);
    void leave();

    platform::ProviderContainer& container_;
    platform::Router* router_;
    Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 16};
    PasswordField* current_ = nullptr;
    PasswordField* pass1_ = nullptr;
    PasswordField* pass2_ = nullptr;
    CButton* change_ = nullptr;
    Gtk::Button continue_{"Continue Without Changing"};
    bool wasLoading_ = false;
    platform::WidgetLifetime lifetime_;
};

// The password pages: "/password" (change) and the e-mailed reset link's
// page on both routers (`openedSignedIn` on the signed-in one).
Gtk::Widget* buildChangePasswordPage(platform::RouteContext& ctx, const platform::RouterState& s);
Gtk::Widget* buildEmailPasswordResetPage(platform::RouteContext& ctx, const platform::RouterState& s, bool openedSignedIn);

struct LoginHooks;
// The login page's reset dialogs.
void addPasswordResetHooks(LoginHooks& login);

}  // namespace quorvane
