#pragma once
// The page of the signed-out router at "/login": the destination banner,
// the brand mark, the sign-in form, the first step of an application for
// access, and the help and roadmap links, on one scrolling page at most
// 540 wide. It never navigates after a sign-in: the session state changes
// and the signed-in router replaces it.
#include <gtkmm/box.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

#include <memory>

#include "app/views/auth/login/login_hooks.h"
#include "app/views/auth/login/login_page_controller.h"
#include "platform/async/lifetime.h"

namespace platform {
class RouteContext;
struct RouterState;
class ProviderContainer;
class Router;
}  // namespace platform

namespace quorvane {

class AuthErrorBanner;
class CButton;
class InputField;
class SignInForm;

class LoginPage : public Gtk::ScrolledWindow {
public:
    LoginPage(platform::ProviderContainer& container, platform::Router* router, LoginPageArgs args);
    ~LoginPage() override;

    LoginPageController& controller() { return *controller_; }
    SignInForm& signInForm() { return *form_; }
    InputField& applicantEmailField() { return *applyEmail_; }
    Gtk::MenuButton& profileTypeButton() { return profileType_; }
    std::string profileTypeText() const { return profileTypeText_.get_text(); }
    Gtk::CheckButton& termsCheck() { return terms_; }
    CButton& applyButton() { return *apply_; }
    // Chooses a professional type as the drop-down does.
    void chooseProfileType(ProfileType type);
    // Scrolls the apply heading into view (300 ms, ease-out).
    void scrollToApply();
    Gtk::Widget& applyHeading() { return *applyHeading_; }

private:
    Gtk::Widget* buildApplySection();
    Gtk::Widget* buildFooter();
    void refreshApply();
    void openLink(const std::string& uri);

    std::shared_ptr<LoginPageController> controller_;
    LoginHooks hooks_;
    platform::Router* router_;
    platform::WidgetLifetime lifetime_;
    SignInForm* form_ = nullptr;
    Gtk::Widget* applyHeading_ = nullptr;
    Gtk::MenuButton profileType_;
    Gtk::Label profileTypeText_;
    InputField* applyEmail_ = nullptr;
    Gtk::Spinner checkingSpinner_;
    Gtk::Box availabilitySlot_{Gtk::ORIENTATION_VERTICAL, 0};
    AuthErrorBanner* availabilityError_ = nullptr;
    Gtk::CheckButton terms_;
    CButton* apply_ = nullptr;
    Gtk::Label blocker_;
};

// The builder of the "/login" route.
Gtk::Widget* createLoginPage(platform::ProviderContainer& container, platform::Router* router, LoginPageArgs args);
// The page of the signed-out router's "/login", with the arguments read from
// the location and the pending authorize request.
Gtk::Widget* buildLoginPage(platform::RouteContext& ctx, const platform::RouterState& s);

}  // namespace quorvane
