#include "app/views/auth/password/password_reset_dialog.h"

#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include <memory>

#include "app/services/auth/session/auth_repository.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/utils/input_validators.h"
#include "app/utils/unicode_text.h"
#include "app/views/auth/widgets/auth_error_banner.h"
#include "app/views/shared/widgets/c_button.h"
#include "app/views/shared/widgets/c_dialog.h"
#include "app/views/shared/widgets/input_field.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_overlays.h"
#include "platform/async/best_effort.h"
#include "platform/state/providers.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/overlay_host.h"

namespace quorvane {

PasswordResetDialog::PasswordResetDialog(platform::ProviderContainer& container, Gtk::Widget& context,
                                         std::string initialEmail)
    : Glib::ObjectBase("QuorvanePasswordResetDialog"),
      Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16),
      container_(container),
      context_(context) {
    set_name(kName);
    get_style_context()->add_class("m-dialog");
    get_style_context()->add_class("c-dialog");
    set_size_request(360, -1);
    set_margin_start(24);
    set_margin_end(24);
    set_margin_top(24);
    set_margin_bottom(16);

    auto* title = Gtk::make_managed<Gtk::Label>("Reset Password");
    title->get_style_context()->add_class("dialog-title");
    title->set_xalign(0);
    a11y::setRole(*title, ATK_ROLE_HEADING);
    pack_start(*title, Gtk::PACK_SHRINK);
    auto* text = Gtk::make_managed<Gtk::Label>("Enter your email address and we'll send you a link to reset your password.");
    text->set_xalign(0);
    text->set_line_wrap(true);
    text->set_max_width_chars(40);
    pack_start(*text, Gtk::PACK_SHRINK);
    pack_start(errorSlot_, Gtk::PACK_SHRINK);

    InputField::Params email;
    email.label = "Email";
    email.keyboardType = KeyboardType::email;
    email.keyboardAction = TextInputAction::done;
    email.key = "passwordResetDialog.email";
    email.validator = [](const std::string& t) { return InputValidators::emailValidator(t); };
    email.onSubmitted = [this](const std::string&) {
        if (!submitting_) submit();
    };
    email_ = Gtk::make_managed<InputField>(std::move(email));
    email_->setText(initialEmail);
    pack_start(*email_, Gtk::PACK_SHRINK);

    send_ = Gtk::make_managed<CButton>("Send Reset Link", [this] { submit(); }, CButton::Type::filled,
                                       "passwordResetDialog.send");
    pack_start(*send_, Gtk::PACK_SHRINK);
    cancel_.set_name("passwordResetDialog.cancel");
    cancel_.get_style_context()->add_class("m-button");
    cancel_.get_style_context()->add_class("tertiary");
    cancel_.signal_clicked().connect([this] { close(false); });
    pack_start(cancel_, Gtk::PACK_SHRINK);
    a11y::setRole(*this, ATK_ROLE_DIALOG);
    a11y::setName(*this, "Reset Password");
    show_all_children();
}

PasswordResetDialog::~PasswordResetDialog() { lifetime_.end(); }

void PasswordResetDialog::submit() {
    // Every press counts, before validation.
    platform::bestEffort("ui event",
                         [] { SentryService::instance().captureUIEvent("ResetPasswordButtonPressed"); });
    if (submitting_) return;
    email_->setValidateOnChange(true);
    if (!email_->validate()) return;
    send(text::trim(email_->text())).ignore();
}

platform::Future<void> PasswordResetDialog::send(std::string email) {
    setSubmitting(true);
    setError(std::nullopt);
    auto alive = lifetime_.token();
    platform::ProviderContainer& container = container_;
    const auto provider = sendPassResetEmailProvider(PassResetAddress{email});
    // A new request on every press, not the outcome of the last one.
    platform::invalidate(container, provider);
    // Keeps the automatically released outcome alive while it is awaited.
    platform::ProviderSubscription hold = platform::listen(container, provider, [](const auto*, const auto&) {});
    bool sent = false;
    try {
        platform::Future<bool> outcome = platform::readFuture(container, provider);
        sent = co_await std::move(outcome);
    } catch (...) {
        sent = false;
    }
    hold.close();
    if (!alive) co_return;
    setSubmitting(false);
    if (!sent) {
        setError(std::string(kNotSentMessage));
        co_return;
    }
    platform::WidgetWatch context = context_;
    close(true);
    if (Gtk::Widget* page = context.get()) showMToast(*page, kSentMessage);
}

void PasswordResetDialog::setSubmitting(bool submitting) {
    submitting_ = submitting;
    send_->setLoading(submitting);
    send_->setEnabled(!submitting);
    email_->setEnabled(!submitting);
    cancel_.set_sensitive(!submitting);
}

void PasswordResetDialog::setError(std::optional<std::string> message) { errorSlot_.setMessage(message); }

void PasswordResetDialog::close(bool sent) {
    if (auto done = std::move(onClose_)) done(sent);
}

platform::Future<bool> PasswordResetDialog::show(Gtk::Widget& context, platform::ProviderContainer& container,
                                                 std::string initialEmail) {
    platform::OverlayHost* host = platform::OverlayHost::nearest(context);
    if (!host) return platform::Future<bool>::ready(false);
    struct Open {
        platform::Promise<bool> promise;
        std::function<void()> removeLayer;
        void finish(bool sent) {
            if (promise.isCompleted()) return;
            if (auto remove = std::move(removeLayer)) remove();
            promise.setValue(sent);
        }
    };
    auto open = std::make_shared<Open>();
    auto* dialog = Gtk::make_managed<PasswordResetDialog>(container, context, std::move(initialEmail));
    dialog->onClose_ = [open](bool sent) { open->finish(sent); };
    platform::LayerOptions options;
    options.placement = platform::LayerPlacement::center;
    options.onDismiss = [open] { open->finish(false); };
    // Not while the request runs: its answer decides.
    options.mayDismiss = [watch = platform::WidgetWatch(*dialog)] {
        auto* d = dynamic_cast<PasswordResetDialog*>(watch.get());
        return !d || !d->submitting();
    };
    open->removeLayer = host->pushLayer(*dialog, std::move(options));
    dialog->email_->entry().grab_focus();
    return open->promise.future();
}

platform::Future<bool> PasswordResetSuccessDialog::show(Gtk::Widget& context) {
    return CDialog{kTitle, kContent}.show(context);
}

}  // namespace quorvane
