#include "app/views/auth/password/reset_pass_screen.h"

#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include "app/config/router/records/main.h"
#include "app/repositories/user/change_password_exception.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/utils/unicode_text.h"
#include "app/utils/validators/validators.h"
#include "app/views/auth/login/login_hooks.h"
#include "app/views/auth/password/email_password_reset_page.h"
#include "app/views/auth/password/password_reset_dialog.h"
#include "app/views/shared/widgets/c_button.h"
#include "app/views/shared/widgets/c_dialog.h"
#include "app/views/shared/widgets/password_field.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_overlays.h"
#include "platform/async/best_effort.h"
#include "platform/async/errors.h"
#include "platform/router/route.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

void uiEvent(const char* name) {
    platform::bestEffort("ui event", [&] { SentryService::instance().captureUIEvent(name); });
}

PasswordField* passwordField(const std::string& label, const std::string& hint, const std::string& key,
                             InputField::Validator validator) {
    InputField::Params p;
    p.label = label;
    p.hint = hint;
    p.key = key;
    p.keyboardAction = TextInputAction::next;
    p.validator = std::move(validator);
    return Gtk::make_managed<PasswordField>(std::move(p));
}

}  // namespace

ResetPassScreen::ResetPassScreen(platform::ProviderContainer& container, platform::Router* router)
    : Glib::ObjectBase("QuorvaneResetPassScreen"), container_(container), router_(router) {
    set_name("resetPassScreen");
    set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    column_.set_halign(Gtk::ALIGN_CENTER);
    column_.set_size_request(360, -1);
    column_.set_margin_top(32);
    column_.set_margin_bottom(32);
    add(column_);

    auto* title = Gtk::make_managed<Gtk::Label>("Change Password");
    title->get_style_context()->add_class("q-title");
    column_.pack_start(*title, Gtk::PACK_SHRINK);
    column_.pack_start(*Gtk::make_managed<MIcon>("lock_reset", 48), Gtk::PACK_SHRINK);
    auto* heading = Gtk::make_managed<Gtk::Label>("Set Your New Password");
    heading->get_style_context()->add_class("q-headline");
    a11y::setRole(*heading, ATK_ROLE_HEADING);
    column_.pack_start(*heading, Gtk::PACK_SHRINK);
    column_.pack_start(*Gtk::make_managed<Gtk::Label>("Enter a new password to keep your account secure."),
                       Gtk::PACK_SHRINK);

    current_ = passwordField("Current Password", "Enter your current password", "resetPass.current",
                             [](const std::string& t) -> std::optional<std::string> {
                                 if (t.empty()) return "Enter your current password";
                                 return std::nullopt;
                             });
    pass1_ = passwordField("New Password", "Enter new password", "resetPass.new",
                           [](const std::string& t) { return Validators::passwordValidator(t); });
    pass2_ = passwordField("Confirm Password", "Re-enter new password", "resetPass.confirm",
                           [this](const std::string& t) {
                               return Validators::confirmPasswordValidator(t, text::trim(pass1_->text()));
                           });
    for (auto* f : {current_, pass1_, pass2_}) column_.pack_start(*f, Gtk::PACK_SHRINK);

    change_ = Gtk::make_managed<CButton>("Change Password", [this] { submit(); }, CButton::Type::filled,
                                         "resetPass.change");
    column_.pack_start(*change_, Gtk::PACK_SHRINK);
    continue_.set_name("resetPass.continue");
    continue_.get_style_context()->add_class("m-button");
    continue_.get_style_context()->add_class("tertiary");
    continue_.signal_clicked().connect([this] {
        uiEvent("ContinueWithoutChangingPasswordButtonPressed");
        leave();
    });
    column_.pack_start(continue_, Gtk::PACK_SHRINK);
    show_all_children();
    platform::ProviderBinding::watch(*this, container_, changePassControllerProvider,
                                     [this](const ChangePassState& state) { onState(state); });
}

ResetPassScreen::~ResetPassScreen() { lifetime_.end(); }

void ResetPassScreen::submit() {
    bool valid = true;
    for (auto* f : {current_, pass1_, pass2_}) {
        f->setValidateOnChange(true);
        valid = f->validate() && valid;
    }
    if (!valid) return;
    uiEvent("ChangePasswordButtonPressed");
    // The current password as typed; the new one trimmed, as sign-in trims it.
    platform::notifier(container_, changePassControllerProvider)
        ->changePass(current_->text(), text::trim(pass2_->text()))
        .ignore();
}

void ResetPassScreen::onState(const ChangePassState& state) {
    const bool loading = state.isLoading();
    change_->setLoading(loading);
    // The whole screen ignores input while the change runs.
    column_.set_sensitive(!loading);
    const bool settled = wasLoading_ && !loading;
    wasLoading_ = loading;
    if (!settled) return;
    if (state.hasError()) {
        std::string message = "Failed to change password. Please try again later.";
        if (const auto* e = platform::errorAs<ChangePasswordException>(state.error())) message = e->message();
        CDialog{"Could not change password", message}.show(*this).ignore();
        return;
    }
    if (const bool* value = state.valueOrNull(); value && *value) {
        showMToast(*this, "Password changed successfully!", MToastTone::success);
        leave();
    }
}

void ResetPassScreen::leave() {
    if (!router_) return;
    if (router_->canPop())
        router_->pop();
    else
        MainPageRoute{}.go(*router_);
}

Gtk::Widget* buildChangePasswordPage(platform::RouteContext& ctx, const platform::RouterState&) {
    return Gtk::make_managed<ResetPassScreen>(ctx.container(), &ctx.router());
}

Gtk::Widget* buildEmailPasswordResetPage(platform::RouteContext& ctx, const platform::RouterState& s, bool openedSignedIn) {
    return Gtk::make_managed<EmailPasswordResetPage>(ctx.container(), &ctx.router(),
                                                     s.pathParameter("correspondenceId").value_or(""), openedSignedIn);
}

void addPasswordResetHooks(LoginHooks& login) {
    login.openPasswordReset = [](Gtk::Widget& from, const std::string& initialEmail) {
        if (platform::ProviderContainer* container = platform::ProviderScope::of(from))
            PasswordResetDialog::show(from, *container, initialEmail).ignore();
    };
    login.showPasswordResetSuccess = [](Gtk::Widget& from) { PasswordResetSuccessDialog::show(from).ignore(); };
}

}  // namespace quorvane
