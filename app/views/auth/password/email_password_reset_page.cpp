#include "app/views/auth/password/email_password_reset_page.h"

#include <gtkmm/spinner.h>
#include <gtkmm/stylecontext.h>

#include "app/api/vexo_instance.h"
#include "app/config/auth/emailed_credential_redemption.h"
#include "app/config/root/root_providers.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/utils/unicode_text.h"
#include "app/utils/validators/validators.h"
#include "app/views/auth/password/email_password_reset.h"
#include "app/views/auth/password/password_reset_dialog.h"
#include "app/views/auth/widgets/auth_error_banner.h"
#include "app/views/auth/widgets/auth_page_parts.h"
#include "app/views/shared/widgets/c_button.h"
#include "app/views/shared/widgets/password_field.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_overlays.h"
#include "platform/async/best_effort.h"
#include "platform/async/combinators.h"
#include "platform/prefs/preferences.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/discard_child.h"

namespace quorvane {

namespace {

using namespace std::chrono_literals;

}  // namespace

EmailPasswordResetPage::EmailPasswordResetPage(platform::ProviderContainer& container, platform::Router* router,
                                               std::string correspondenceId, bool openedSignedIn)
    : Glib::ObjectBase("QuorvaneEmailPasswordResetPage"),
      container_(container),
      router_(router),
      correspondenceId_(std::move(correspondenceId)),
      openedSignedIn_(openedSignedIn) {
    set_name(kName);
    set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    column_.set_halign(Gtk::ALIGN_CENTER);
    column_.set_valign(Gtk::ALIGN_CENTER);
    column_.set_size_request(400, -1);
    column_.set_margin_top(32);
    column_.set_margin_bottom(32);
    column_.get_style_context()->add_class("m-card");
    add(column_);
    const std::string backText = openedSignedIn_ ? "Back to Quorvane" : "Back to sign in";

    // The form.
    form_.pack_start(*Gtk::make_managed<MIcon>("lock_reset", 48), Gtk::PACK_SHRINK);
    form_.pack_start(*authPageText("Reset Your Password", true), Gtk::PACK_SHRINK);
    form_.pack_start(*authPageText("Enter your new password below."), Gtk::PACK_SHRINK);
    form_.pack_start(errorSlot_, Gtk::PACK_SHRINK);
    InputField::Params first;
    first.label = "New Password";
    first.hint = "Enter your new password";
    first.key = "emailPasswordReset.password";
    first.keyboardAction = TextInputAction::next;
    first.validator = [](const std::string& t) { return Validators::passwordValidator(t); };
    first.onSubmitted = [this](const std::string&) { confirm_->entry().grab_focus(); };
    password_ = Gtk::make_managed<PasswordField>(std::move(first));
    InputField::Params second;
    second.label = "Confirm Password";
    second.hint = "Re-enter your new password";
    second.key = "emailPasswordReset.confirm";
    second.keyboardAction = TextInputAction::done;
    second.validator = [this](const std::string& t) {
        return Validators::confirmPasswordValidator(text::trim(t), text::trim(password_->text()));
    };
    second.onSubmitted = [this](const std::string&) {
        if (!submitting_) submit();
    };
    confirm_ = Gtk::make_managed<PasswordField>(std::move(second));
    form_.pack_start(*password_, Gtk::PACK_SHRINK);
    form_.pack_start(*confirm_, Gtk::PACK_SHRINK);
    reset_ = Gtk::make_managed<CButton>("Reset Password", [this] { submit(); }, CButton::Type::filled,
                                        "emailPasswordReset.submit");
    form_.pack_start(*reset_, Gtk::PACK_SHRINK);
    back_ = authPageButton(backText, "emailPasswordReset.back");
    form_.pack_start(*back_, Gtk::PACK_SHRINK);

    // The expired link.
    expired_.set_name("emailPasswordReset.expired");
    expired_.pack_start(*Gtk::make_managed<MIcon>("schedule", 48), Gtk::PACK_SHRINK);
    expired_.pack_start(*authPageText("Reset link expired", true), Gtk::PACK_SHRINK);
    expiredText_ = authPageText(kResetLinkExpiredMessage);
    expired_.pack_start(*expiredText_, Gtk::PACK_SHRINK);
    newLink_ = Gtk::make_managed<Gtk::Button>();
    newLink_->set_name("emailPasswordReset.newLink");
    newLink_->get_style_context()->add_class("m-button");
    {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        row->set_halign(Gtk::ALIGN_CENTER);
        row->pack_start(*Gtk::make_managed<MIcon>("mail", 18), Gtk::PACK_SHRINK);
        row->pack_start(*Gtk::make_managed<Gtk::Label>("Request a new link"), Gtk::PACK_SHRINK);
        newLink_->add(*row);
        a11y::setName(*newLink_, "Request a new link");
    }
    newLink_->signal_clicked().connect([this] { requestNewLink().ignore(); });
    expired_.pack_start(*newLink_, Gtk::PACK_SHRINK);
    expiredBack_ = authPageButton(backText, "emailPasswordReset.expiredBack");
    expired_.pack_start(*expiredBack_, Gtk::PACK_SHRINK);

    // Done.
    success_.set_name("emailPasswordReset.success");
    success_.pack_start(*Gtk::make_managed<MIcon>("check_circle", 48), Gtk::PACK_SHRINK);
    success_.pack_start(*authPageText("Password Reset Successfully!", true), Gtk::PACK_SHRINK);
    successText_ = authPageText(openedSignedIn_ ? "Taking you back to Quorvane..."
                                                 : "Redirecting you to the sign-in page...");
    success_.pack_start(*successText_, Gtk::PACK_SHRINK);
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->start();
    success_.pack_start(*spinner, Gtk::PACK_SHRINK);

    for (Gtk::Button* b : {back_, expiredBack_})
        b->signal_clicked().connect([this] {
            if (router_) router_->go(openedSignedIn_ ? "/" : "/login");
        });
    column_.pack_start(form_, Gtk::PACK_SHRINK);
    column_.pack_start(expired_, Gtk::PACK_SHRINK);
    column_.pack_start(success_, Gtk::PACK_SHRINK);
    show_all_children();
    showView(View::form);
}

EmailPasswordResetPage::~EmailPasswordResetPage() { lifetime_.end(); }

void EmailPasswordResetPage::showView(View view) {
    view_ = view;
    form_.set_visible(view == View::form);
    expired_.set_visible(view == View::expired);
    success_.set_visible(view == View::success);
}

void EmailPasswordResetPage::submit() {
    if (submitting_ || view_ != View::form) return;
    bool valid = true;
    for (auto* f : {password_, confirm_}) {
        f->setValidateOnChange(true);
        valid = f->validate() && valid;
    }
    if (!valid) return;
    // Trimmed, as the sign-in form trims what it sends.
    resetPassword(text::trim(password_->text())).ignore();
}

platform::Future<void> EmailPasswordResetPage::resetPassword(std::string password) {
    setSubmitting(true);
    setError(std::nullopt);
    platform::bestEffort("ui event",
                         [] { SentryService::instance().captureUIEvent("EmailPasswordResetSubmitted"); });
    auto alive = lifetime_.token();
    std::optional<PasswordResetOutcome> outcome;
    try {
        ApiConfig config = platform::read(container_, apiConfigProvider);
        platform::Future<PasswordResetOutcome> sent =
            resetPasswordWithLink(buildSsoPublicVexo(config), correspondenceId_, std::move(password));
        outcome = co_await std::move(sent);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        platform::bestEffort("password reset report", [&] { SentryService::instance().captureException(failure); });
        outcome = PasswordResetOutcome{false, false, "An unexpected error occurred. Please try again."};
    }
    // The desktop has no autofill context to finish.
    if (!alive) co_return;
    setSubmitting(false);
    if (!outcome->done) {
        if (outcome->linkExpired) {
            expiredText_->set_text(outcome->errorMessage.value_or(kResetLinkExpiredMessage));
            showView(View::expired);
            co_return;
        }
        setError(outcome->errorMessage);
        co_return;
    }
    showView(View::success);
    showMToast(*this, openedSignedIn_ ? "Password updated." : "Password reset successfully. Please sign in.",
               MToastTone::success);
    platform::Future<void> pause = platform::delay(2s);
    co_await std::move(pause);
    if (!alive) co_return;
    platform::Future<void> left = leave();
    co_await std::move(left);
}

platform::Future<void> EmailPasswordResetPage::leave() {
    auto alive = lifetime_.token();
    platform::Router* router = router_;
    const bool signedIn = openedSignedIn_;
    platform::Future<void> redeemed = redeemEmailedLink(container_);
    co_await std::move(redeemed);
    if (!alive || !router) co_return;
    router->go(signedIn ? "/" : "/login?password_reset_success=true");
}

platform::Future<void> EmailPasswordResetPage::requestNewLink() {
    auto alive = lifetime_.token();
    platform::Future<void> redeemed = redeemEmailedLink(container_);
    co_await std::move(redeemed);
    if (!alive) co_return;
    if (openedSignedIn_) {
        if (router_) router_->go("/password");
        co_return;
    }
    platform::Future<bool> closed = PasswordResetDialog::show(*this, container_);
    co_await std::move(closed);
}

void EmailPasswordResetPage::setSubmitting(bool submitting) {
    submitting_ = submitting;
    reset_->setLoading(submitting);
    reset_->setEnabled(!submitting);
    password_->setEnabled(!submitting);
    confirm_->setEnabled(!submitting);
    back_->set_sensitive(!submitting);
}

void EmailPasswordResetPage::setError(std::optional<std::string> message) { errorMessage_ = message; errorSlot_.setMessage(message); }

}  // namespace quorvane
