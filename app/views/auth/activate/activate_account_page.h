#pragma once
// The page of an activation e-mail's link: the applicant sets a password,
// the application is activated, and the new member is signed in and sent
// to the welcome flow. A link that no longer works offers a new one.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/views/auth/widgets/auth_error_banner.h"
#include "platform/async/future.h"
#include "platform/state/provider_types.h"
#include "platform/async/lifetime.h"

namespace platform {
class RouteContext;
struct RouterState;
class Preferences;
class ProviderContainer;
class Router;
}  // namespace platform

namespace quorvane {

class CButton;
class InputField;
class PasswordField;
class WaitlistService;

// What the page leaves to the post-sign-up area: marking its welcome and
// about-you flows pending for the new member. Nothing until that area
// overrides activationHooksProvider.
struct ActivationHooks {
    std::function<platform::Future<void>(platform::Preferences& preferences, const std::string& userId)>
        markPostSignupPending;
};

// Kept; empty hooks unless overridden at the root.
extern const platform::Provider<ActivationHooks> activationHooksProvider;

class ActivateAccountPage : public Gtk::ScrolledWindow {
public:
    enum class View { form, invalidLink, success };

    ActivateAccountPage(platform::ProviderContainer& container, platform::Router* router, std::string token,
                        bool openedSignedIn);
    ~ActivateAccountPage() override;

    static constexpr const char* kName = "activateAccountPage";
    static constexpr const char* kSomethingWentWrong = "Something went wrong. Please try again.";
    static constexpr const char* kResendSent =
        "If that email belongs to an approved application, a new link is on its way. Check your inbox.";
    static constexpr const char* kResendUnreachable = "Could not reach Quorvane. Check your connection and try again.";

    View view() const { return view_; }
    bool activating() const { return activating_; }
    PasswordField& passwordField() { return *password_; }
    CButton& activateButton() { return *activate_; }
    AuthErrorBanner* errorBanner() { return errorSlot_.banner(); }
    InputField& resendEmailField() { return *resendEmail_; }
    CButton& resendButton() { return *resend_; }
    AuthErrorBanner* resendErrorBanner() { return resendErrorSlot_.banner(); }
    bool resendSent() const { return resendSent_; }
    std::string successText() const { return successText_->get_text(); }
    Gtk::Button& leaveButton() { return *successLeave_; }

    void submit();
    void resendLink();

private:
    platform::Future<void> activate(std::string password);
    platform::Future<bool> signInAfterActivation(std::string email, std::string password,
                                                 std::optional<std::string> userId);
    platform::Future<void> resend(std::string email);
    platform::Future<void> leave();
    void showView(View view);
    void setActivating(bool activating);

    platform::ProviderContainer& container_;
    platform::Router* router_;
    std::string token_;
    bool openedSignedIn_;
    std::unique_ptr<WaitlistService> waitlist_;
    View view_ = View::form;
    bool activating_ = false;
    bool resending_ = false;
    bool resendSent_ = false;

    Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 16};
    Gtk::Label title_{"Activate Your Account"};
    Gtk::Box form_{Gtk::ORIENTATION_VERTICAL, 16};
    Gtk::Box invalid_{Gtk::ORIENTATION_VERTICAL, 16};
    Gtk::Box resendForm_{Gtk::ORIENTATION_VERTICAL, 16};
    Gtk::Box success_{Gtk::ORIENTATION_VERTICAL, 16};
    AuthErrorSlot errorSlot_{"activateAccount.error"};
    AuthErrorSlot resendErrorSlot_{"activateAccount.resendError"};
    PasswordField* password_ = nullptr;
    CButton* activate_ = nullptr;
    InputField* resendEmail_ = nullptr;
    CButton* resend_ = nullptr;
    Gtk::Label* resendSentText_ = nullptr;
    Gtk::Label* successText_ = nullptr;
    Gtk::Button* successLeave_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

// The page of the signed-out "/activate/:token" and of the signed-in
// "activate/:token" (`openedSignedIn`).
Gtk::Widget* buildActivateAccountPage(platform::RouteContext& ctx, const platform::RouterState& s, bool openedSignedIn);

}  // namespace quorvane
