#include "app/views/auth/activate/activate_account_page.h"

#include <gtkmm/stylecontext.h>

#include "app/api/api_config.h"
#include "app/api/vexo_instance.h"
#include "app/config/auth/emailed_credential_redemption.h"
#include "app/config/root/root_providers.h"
#include "app/core/errors/user_message.h"
#include "app/services/auth/session/auth_controller.h"
#include "app/services/waitlist/waitlist_service.h"
#include "app/utils/input_validators.h"
#include "app/utils/unicode_text.h"
#include "app/utils/validators/validators.h"
#include "app/views/auth/widgets/auth_page_parts.h"
#include "app/views/shared/widgets/c_button.h"
#include "app/views/shared/widgets/input_field.h"
#include "app/views/shared/widgets/password_field.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/async/best_effort.h"
#include "platform/prefs/preferences.h"
#include "platform/router/route.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {

const platform::Provider<ActivationHooks> activationHooksProvider("activationHooksProvider",
                                                                  [](platform::Ref) { return ActivationHooks{}; },
                                                                  platform::Lifetime::kept);

ActivateAccountPage::ActivateAccountPage(platform::ProviderContainer& container, platform::Router* router,
                                         std::string token, bool openedSignedIn)
    : Glib::ObjectBase("QuorvaneActivateAccountPage"),
      container_(container),
      router_(router),
      token_(std::move(token)),
      openedSignedIn_(openedSignedIn),
      waitlist_(std::make_unique<WaitlistService>(platform::read(container, apiConfigProvider).apiBaseUrl)) {
    set_name(kName);
    set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    column_.set_halign(Gtk::ALIGN_CENTER);
    column_.set_valign(Gtk::ALIGN_CENTER);
    column_.set_size_request(400, -1);
    column_.set_margin_top(32);
    column_.set_margin_bottom(32);
    add(column_);
    title_.get_style_context()->add_class("q-title");
    column_.pack_start(title_, Gtk::PACK_SHRINK);
    const std::string leaveText = openedSignedIn_ ? "Back to Quorvane" : "Sign in now";

    // The password form.
    form_.pack_start(*Gtk::make_managed<MIcon>("check_circle", 48), Gtk::PACK_SHRINK);
    form_.pack_start(*authPageText("Welcome to Quorvane!", true), Gtk::PACK_SHRINK);
    form_.pack_start(*authPageText("Your application has been approved. Create a password to finish setting up your account."),
                     Gtk::PACK_SHRINK);
    {
        auto* note = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        note->set_halign(Gtk::ALIGN_CENTER);
        auto* icon = Gtk::make_managed<MIcon>("mail", 18);
        a11y::exclude(*icon);
        note->pack_start(*icon, Gtk::PACK_SHRINK);
        note->pack_start(*authPageText("Your account uses the email address you applied with."), Gtk::PACK_SHRINK);
        form_.pack_start(*note, Gtk::PACK_SHRINK);
    }
    InputField::Params pass;
    pass.label = "Create Password";
    pass.hint = "Enter a secure password";
    pass.key = "activateAccount.password";
    pass.keyboardAction = TextInputAction::done;
    pass.validator = [](const std::string& t) { return Validators::passwordValidator(t); };
    pass.onSubmitted = [this](const std::string&) {
        if (!activating_) submit();
    };
    password_ = Gtk::make_managed<PasswordField>(std::move(pass));
    form_.pack_start(*password_, Gtk::PACK_SHRINK);
    auto* hint = Gtk::make_managed<Gtk::Label>("At least 8 characters.");
    hint->set_xalign(0);
    hint->get_style_context()->add_class("q-caption");
    form_.pack_start(*hint, Gtk::PACK_SHRINK);
    form_.pack_start(errorSlot_, Gtk::PACK_SHRINK);
    activate_ = Gtk::make_managed<CButton>("Activate Account", [this] { submit(); }, CButton::Type::filled,
                                           "activateAccount.activate");
    form_.pack_start(*activate_, Gtk::PACK_SHRINK);

    // The link that no longer works.
    invalid_.set_name("activateAccount.invalidLink");
    invalid_.pack_start(*Gtk::make_managed<MIcon>("link_off", 48), Gtk::PACK_SHRINK);
    invalid_.pack_start(*authPageText("This link is no longer valid", true), Gtk::PACK_SHRINK);
    invalid_.pack_start(*authPageText("It may have expired or already been used. Enter the email you applied with and "
                                        "we will send a new activation link if your application is approved."),
                        Gtk::PACK_SHRINK);
    resendSentText_ = authPageText(kResendSent);
    resendSentText_->set_name("activateAccount.resendSent");
    invalid_.pack_start(*resendSentText_, Gtk::PACK_SHRINK);
    InputField::Params email;
    email.label = "Email Address";
    email.hint = "Enter the email from your application";
    email.key = "activateAccount.resendEmail";
    email.keyboardType = KeyboardType::email;
    email.keyboardAction = TextInputAction::done;
    email.onSubmitted = [this](const std::string&) { resendLink(); };
    resendEmail_ = Gtk::make_managed<InputField>(std::move(email));
    resendForm_.pack_start(*resendEmail_, Gtk::PACK_SHRINK);
    resendForm_.pack_start(resendErrorSlot_, Gtk::PACK_SHRINK);
    resend_ = Gtk::make_managed<CButton>("Email me a new link", [this] { resendLink(); }, CButton::Type::filled,
                                         "activateAccount.resend");
    resendForm_.pack_start(*resend_, Gtk::PACK_SHRINK);
    invalid_.pack_start(resendForm_, Gtk::PACK_SHRINK);
    auto* invalidLeave = authPageButton(leaveText, "activateAccount.invalidLeave", false);
    invalid_.pack_start(*invalidLeave, Gtk::PACK_SHRINK);

    // Activated.
    success_.set_name("activateAccount.success");
    success_.pack_start(*Gtk::make_managed<MIcon>("check_circle", 48), Gtk::PACK_SHRINK);
    success_.pack_start(*authPageText("Account Activated!", true), Gtk::PACK_SHRINK);
    successText_ = authPageText("");
    success_.pack_start(*successText_, Gtk::PACK_SHRINK);
    successLeave_ = authPageButton(leaveText, "activateAccount.leave", true);
    successLeave_->set_size_request(300, -1);
    successLeave_->set_halign(Gtk::ALIGN_CENTER);
    success_.pack_start(*successLeave_, Gtk::PACK_SHRINK);

    for (Gtk::Button* b : {invalidLeave, successLeave_}) b->signal_clicked().connect([this] { leave().ignore(); });
    column_.pack_start(form_, Gtk::PACK_SHRINK);
    column_.pack_start(invalid_, Gtk::PACK_SHRINK);
    column_.pack_start(success_, Gtk::PACK_SHRINK);
    show_all_children();
    showView(View::form);
}

ActivateAccountPage::~ActivateAccountPage() { lifetime_.end(); }

void ActivateAccountPage::showView(View view) {
    view_ = view;
    form_.set_visible(view == View::form);
    invalid_.set_visible(view == View::invalidLink);
    success_.set_visible(view == View::success);
    title_.set_visible(view != View::success);
    resendSentText_->set_visible(resendSent_);
    resendForm_.set_visible(!resendSent_);
}

void ActivateAccountPage::setActivating(bool activating) {
    activating_ = activating;
    activate_->setLoading(activating);
    activate_->setEnabled(!activating);
    password_->setEnabled(!activating);
}

void ActivateAccountPage::submit() {
    if (activating_ || view_ != View::form) return;
    password_->setValidateOnChange(true);
    if (!password_->validate()) return;
    // Trimmed, as the sign-in form trims: the member signs in with what is set here.
    activate(text::trim(password_->text())).ignore();
}

platform::Future<void> ActivateAccountPage::activate(std::string password) {
    setActivating(true);
    errorSlot_.setMessage(std::nullopt);
    auto alive = lifetime_.token();
    std::optional<WaitlistApplicationResponse> answer;
    try {
        platform::Future<WaitlistApplicationResponse> sent = waitlist_->activateAccount(token_, password);
        answer = co_await std::move(sent);
    } catch (...) {
        platform::noteIgnoredFailure("account activation", std::current_exception());
    }
    // The desktop has no autofill context to finish.
    if (!alive) co_return;
    if (!answer) {
        errorSlot_.setMessage(std::string(kSomethingWentWrong));
        setActivating(false);
        co_return;
    }
    if (!answer->success) {
        const bool usable = answer->message && !answer->message->empty() && !looksTechnical(*answer->message);
        errorSlot_.setMessage(usable ? *answer->message : std::string(WaitlistService::kActivation400));
        setActivating(false);
        if (WaitlistService::isInvalidActivationLinkMessage(answer->message)) showView(View::invalidLink);
        co_return;
    }
    const std::optional<std::string> email = answer->email;
    successText_->set_text(email ? "Welcome to Quorvane! Your account has been successfully activated. Sign in with " +
                                       *email + " and the password you just created."
                                 : "Welcome to Quorvane! Your account has been successfully activated. You can now "
                                   "sign in and start connecting with dental professionals.");
    if (!openedSignedIn_ && email) {
        platform::Future<bool> signing = signInAfterActivation(*email, password, answer->userId);
        const bool signedIn = co_await std::move(signing);
        // Signed in: the signed-in router takes over.
        if (signedIn || !alive) co_return;
    }
    setActivating(false);
    showView(View::success);
}

platform::Future<bool> ActivateAccountPage::signInAfterActivation(std::string email, std::string password,
                                                                  std::optional<std::string> userId) {
    platform::ProviderContainer& container = container_;
    try {
        auto prefs = platform::read(container, sharedPreferencesProvider);
        if (!prefs) co_return false;
        platform::Future<void> redeemed = completeEmailedCredentialRedemption(*prefs);
        co_await std::move(redeemed);
        const ActivationHooks hooks = platform::read(container, activationHooksProvider);
        if (userId && hooks.markPostSignupPending) {
            platform::Future<void> marked = hooks.markPostSignupPending(*prefs, *userId);
            co_await std::move(marked);
        }
        // A stash with no owner and no age: the first signed-in location is the welcome.
        platform::Future<bool> intended = prefs->setString("DEEP_LINK_INTENDED_ROUTE", "/welcome");
        co_await std::move(intended);
        for (const char* key : {"DEEP_LINK_REPLACEABLE_ROUTE", "DEEP_LINK_INTENDED_ROUTE_UID", "DEEP_LINK_INTENDED_ROUTE_AT"}) {
            platform::Future<bool> removed = prefs->remove(key);
            co_await std::move(removed);
        }
    } catch (...) {
        co_return false;
    }
    // Keeps the automatically released sign-in controller alive meanwhile.
    platform::ProviderSubscription hold = platform::listen(container, authControllerProvider, [](const auto*, const auto&) {});
    bool signedIn = false;
    try {
        auto controller = platform::notifier(container, authControllerProvider);
        platform::Future<void> login = controller->login(email, password);
        co_await std::move(login);
        signedIn = !platform::read(container, authControllerProvider).hasError();
    } catch (...) {
        signedIn = false;
    }
    hold.close();
    co_return signedIn;
}

void ActivateAccountPage::resendLink() {
    if (resending_) return;
    const std::string email = text::trim(resendEmail_->text());
    if (InputValidators::emailValidator(email)) {
        resendErrorSlot_.setMessage(std::string("Enter the email you applied with."));
        return;
    }
    resend(email).ignore();
}

platform::Future<void> ActivateAccountPage::resend(std::string email) {
    resending_ = true;
    resend_->setLoading(true);
    resendEmail_->setEnabled(false);
    resendErrorSlot_.setMessage(std::nullopt);
    auto alive = lifetime_.token();
    bool sent = false;
    try {
        platform::Future<bool> asked = waitlist_->requestActivationResend(email);
        sent = co_await std::move(asked);
    } catch (...) {
        sent = false;
    }
    if (!alive) co_return;
    resending_ = false;
    resend_->setLoading(false);
    resendEmail_->setEnabled(true);
    resendSent_ = sent;
    resendErrorSlot_.setMessage(sent ? std::nullopt : std::optional<std::string>(kResendUnreachable));
    showView(view_);
}

platform::Future<void> ActivateAccountPage::leave() {
    auto alive = lifetime_.token();
    platform::Router* router = router_;
    const bool signedIn = openedSignedIn_;
    platform::Future<void> redeemed = redeemEmailedLink(container_);
    co_await std::move(redeemed);
    if (!alive || !router) co_return;
    router->go(signedIn ? "/" : "/login");
}

Gtk::Widget* buildActivateAccountPage(platform::RouteContext& ctx, const platform::RouterState& s, bool openedSignedIn) {
    return Gtk::make_managed<ActivateAccountPage>(ctx.container(), &ctx.router(), s.pathParameter("token").value_or(""),
                                                  openedSignedIn);
}

}  // namespace quorvane
