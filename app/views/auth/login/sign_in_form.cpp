#include "app/views/auth/login/sign_in_form.h"

#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/window.h>

#include "app/services/error_reporting/sentry_service.h"
#include "app/utils/unicode_text.h"
#include "app/views/auth/login/login_hooks.h"
#include "platform/state/providers.h"
#include "app/views/auth/login/sign_in_form_controller.h"
#include "app/views/auth/widgets/auth_error_banner.h"
#include "app/views/shared/widgets/c_button.h"
#include "app/views/shared/widgets/input_field.h"
#include "app/views/shared/widgets/password_field.h"
#include "app/widgets/quorvane/accessibility.h"
#include "platform/async/best_effort.h"
#include "platform/ui/frame_callbacks.h"
#include "platform/ui/discard_child.h"

namespace quorvane {

SignInForm::SignInForm(platform::ProviderContainer& container, std::function<void()> onSuccess)
    : Glib::ObjectBase("QuorvaneSignInForm"),
      controller_(SignInFormController::create(container, std::move(onSuccess))),
      hooks_(platform::read(container, loginHooksProvider)) {
    set_name("signInForm");
    set_visible_window(false);
    add(column_);
    column_.pack_start(bannerSlot_, Gtk::PACK_SHRINK);

    InputField::Params email;
    email.label = "Email";
    email.hint = "name@example.com";
    email.keyboardType = KeyboardType::email;
    email.keyboardAction = TextInputAction::next;
    email.key = "signInForm.email";
    email.validator = [](const std::string& text) { return SignInFormController::emailError(text); };
    email.onSubmitted = [this](const std::string&) { password_->entry().grab_focus(); };
    email_ = Gtk::make_managed<InputField>(std::move(email));
    column_.pack_start(*email_, Gtk::PACK_SHRINK);

    InputField::Params password;
    password.label = "Password";
    password.hint = "Password";
    password.keyboardAction = TextInputAction::done;
    password.key = "signInForm.password";
    password.validator = [](const std::string& text) { return SignInFormController::passwordError(text); };
    password.onSubmitted = [this](const std::string&) {
        if (!controller_->busy()) submit();
    };
    password_ = Gtk::make_managed<PasswordField>(std::move(password));
    column_.pack_start(*password_, Gtk::PACK_SHRINK);

    submit_ = Gtk::make_managed<CButton>(
        "Sign in", [this] { submit(); }, CButton::Type::filled, "signInForm.submit");
    column_.pack_start(*submit_, Gtk::PACK_SHRINK);

    forgot_ = Gtk::make_managed<Gtk::Button>("Forgot Password?");
    forgot_->set_name("signInForm.forgotPassword");
    forgot_->get_style_context()->add_class("m-button");
    forgot_->get_style_context()->add_class("tertiary");
    forgot_->set_halign(Gtk::ALIGN_CENTER);
    forgot_->signal_clicked().connect([this] {
        platform::bestEffort("ui event", [&] {
            SentryService::instance().captureUIEvent("ForgotPasswordButtonPressed");
        });
        if (hooks_.openPasswordReset) hooks_.openPasswordReset(*this, text::trim(email_->text()));
    });
    column_.pack_start(*forgot_, Gtk::PACK_SHRINK);

    controller_->onChanged = [this] { refresh(); };
    // After the first frame typing goes to the password field under a
    // remembered address, else to the e-mail field unless a text field has
    // the focus already.
    const auto remembered = controller_->rememberedEmail();
    if (remembered) email_->setText(*remembered);
    auto alive = lifetime_.token();
    platform::addPostFrameCallback([this, alive, toPassword = remembered.has_value()] {
        if (!alive) return;
        if (toPassword) {
            password_->entry().grab_focus();
            return;
        }
        auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
        Gtk::Widget* focus = window ? window->get_focus() : nullptr;
        if (!focus || !GTK_IS_EDITABLE(focus->gobj())) email_->entry().grab_focus();
    });
    show_all_children();
    refresh();
}

SignInForm::~SignInForm() {
    lifetime_.end();
    controller_->unmount();
}

void SignInForm::submit() {
    controller_->submit(email_->text(), password_->text()).ignore();
}

void SignInForm::refresh() {
    const SignInFormController& c = *controller_;
    if (c.validateOnChange()) {
        email_->setValidateOnChange(true);
        password_->setValidateOnChange(true);
        email_->validate();
        password_->validate();
    }
    if (c.errorMessage()) {
        if (!banner_) {
            banner_ = Gtk::make_managed<AuthErrorBanner>(*c.errorMessage());
            bannerSlot_.pack_start(*banner_, Gtk::PACK_SHRINK);
            banner_->show();
        } else {
            banner_->setMessage(*c.errorMessage());
        }
    } else if (banner_) {
        platform::discardChild(bannerSlot_, *banner_);
        banner_ = nullptr;
    }
    const bool busy = c.busy();
    submit_->setLabel(c.submitLabel());
    submit_->setEnabled(!busy);
    // Pointer input stops at this box while busy; the keyboard keeps its
    // focus and caret.
    set_above_child(busy);
}

}  // namespace quorvane
