#include "app/views/referral_invite/join_page.h"

#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stack.h>

#include "app/api/endpoints.h"
#include "app/providers/referral_invite/referral_invite_providers.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_page_width.h"
#include "app/widgets/shared/page_bar.h"
#include "app/widgets/shared/share_link.h"
#include "platform/async/best_effort.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/router/uri.h"
#include "platform/state/providers.h"
#include "platform/time/clock.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {
namespace {

constexpr const char* kSomethingWrong = "Something went wrong. Please try again.";

Gtk::Label* joinLabel(const std::string& text, const char* cssClass = nullptr) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->set_line_wrap(true);
    if (cssClass) label->get_style_context()->add_class(cssClass);
    return label;
}

Gtk::Entry* joinEntry(const char* name, const std::string& label) {
    auto* entry = Gtk::make_managed<Gtk::Entry>();
    entry->set_name(name);
    entry->set_activates_default(false);
    a11y::setName(*entry, label);
    return entry;
}

Gtk::Button* joinButton(const char* name, const std::string& label, bool primary) {
    auto* button = Gtk::make_managed<Gtk::Button>(label);
    button->set_name(name);
    if (primary) button->get_style_context()->add_class("suggested-action");
    return button;
}

// The field's label above it, and the line under it when there is one.
Gtk::Box* joinField(const std::string& label, Gtk::Entry& entry, const char* under = nullptr) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    box->pack_start(*joinLabel(label, "join-label"), Gtk::PACK_SHRINK);
    box->pack_start(entry, Gtk::PACK_SHRINK);
    if (under) box->pack_start(*joinLabel(under, "join-hint"), Gtk::PACK_SHRINK);
    return box;
}

}  // namespace

const std::vector<std::string>& joinRoles() {
    static const std::vector<std::string> roles = {"dentist", "resident", "student", "team", "other_clinical"};
    return roles;
}

bool joinRoleTakesNpi(const std::string& role) { return role == "dentist" || role == "other_clinical"; }

std::string vouchRequestLink(const std::string& appBaseUrl, const std::string& requestToken) {
    return appBaseUrl + "/join/vouch?t=" + platform::encodeComponent(requestToken);
}

JoinPage::JoinPage(platform::ProviderContainer& container, std::optional<std::string> referralCode,
                   const platform::Clock* clock)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      container_(container),
      referralCode_(referralCode.value_or("")),
      clock_(clock ? clock : &platform::Clock::system()) {
    set_name("join-page");
    pack_start(*Gtk::make_managed<PageBar>("Join Quorvane", PageBar::backOr(*this, "/login")), Gtk::PACK_SHRINK);
    auto* scrolled = Gtk::make_managed<Gtk::ScrolledWindow>();
    scrolled->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scrolled->set_vexpand(true);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
    column->set_valign(Gtk::ALIGN_START);
    column->set_margin_start(24);
    column->set_margin_end(24);
    column->set_margin_top(24);
    column->set_margin_bottom(24);
    auto* heading = joinLabel("A colleague sent you here", "join-title");
    a11y::setRole(*heading, ATK_ROLE_HEADING);
    column->pack_start(*heading, Gtk::PACK_SHRINK);
    views_ = Gtk::make_managed<Gtk::Stack>();
    views_->set_vhomogeneous(false);
    column->pack_start(*views_, Gtk::PACK_SHRINK);
    scrolled->add(*Gtk::make_managed<MPageWidth>(520, column));
    pack_start(*scrolled, Gtk::PACK_EXPAND_WIDGET);

    // The form.
    auto* form = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    intro_ = joinLabel("");
    form->pack_start(*intro_, Gtk::PACK_SHRINK);
    firstName_ = joinEntry("join-first-name", "First name");
    lastName_ = joinEntry("join-last-name", "Last name");
    email_ = joinEntry("join-email", "Email");
    email_->set_input_purpose(Gtk::INPUT_PURPOSE_EMAIL);
    state_ = joinEntry("join-state", "State");
    state_->set_placeholder_text("NY");
    npi_ = joinEntry("join-npi", "NPI (optional)");
    npi_->set_input_purpose(Gtk::INPUT_PURPOSE_NUMBER);
    form->pack_start(*joinField("First name", *firstName_), Gtk::PACK_SHRINK);
    form->pack_start(*joinField("Last name", *lastName_), Gtk::PACK_SHRINK);
    form->pack_start(*joinField("Email", *email_, "A school email is verified with a code."), Gtk::PACK_SHRINK);
    roles_ = Gtk::make_managed<Gtk::ComboBoxText>();
    roles_->set_name("join-role");
    for (const std::string& r : joinRoles()) roles_->append(r, roleLabel(r));
    roles_->set_active_id(role_);
    a11y::nameDropDown(*roles_, "I am a");
    auto* roleBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    roleBox->pack_start(*joinLabel("I am a", "join-label"), Gtk::PACK_SHRINK);
    roleBox->pack_start(*roles_, Gtk::PACK_SHRINK);
    form->pack_start(*roleBox, Gtk::PACK_SHRINK);
    form->pack_start(*joinField("State", *state_), Gtk::PACK_SHRINK);
    npiBlock_ = joinField("NPI (optional)", *npi_, "Matches your registry name and state.");
    form->pack_start(*npiBlock_, Gtk::PACK_SHRINK);
    formError_ = joinLabel("", "join-error");
    formError_->set_name("join-error");
    form->pack_start(*formError_, Gtk::PACK_SHRINK);
    continue_ = joinButton("join-continue", "Continue", true);
    form->pack_start(*continue_, Gtk::PACK_SHRINK);
    views_->add(*form, "form");

    // Waiting for vouches.
    auto* pending = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    pending->set_name("join-pending");
    pending->pack_start(*joinLabel("Waiting for vouches", "join-subtitle"), Gtk::PACK_SHRINK);
    count_ = joinLabel("");
    pending->pack_start(*count_, Gtk::PACK_SHRINK);
    share_ = joinButton("join-share-request", "Ask colleagues to vouch", true);
    check_ = joinButton("join-check-status", "Check status", false);
    pending->pack_start(*share_, Gtk::PACK_SHRINK);
    pending->pack_start(*check_, Gtk::PACK_SHRINK);
    codeBlock_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    codeBlock_->pack_start(*joinLabel("We emailed you a 6-digit code to confirm your school email."), Gtk::PACK_SHRINK);
    code_ = joinEntry("join-code", "Code");
    code_->set_input_purpose(Gtk::INPUT_PURPOSE_DIGITS);
    code_->set_max_length(6);
    codeBlock_->pack_start(*joinField("Code", *code_), Gtk::PACK_SHRINK);
    confirm_ = joinButton("join-confirm-code", "Confirm code", false);
    codeBlock_->pack_start(*confirm_, Gtk::PACK_SHRINK);
    pending->pack_start(*codeBlock_, Gtk::PACK_SHRINK);
    pendingError_ = joinLabel("", "join-error");
    pendingError_->set_name("join-error");
    pending->pack_start(*pendingError_, Gtk::PACK_SHRINK);
    views_->add(*pending, "pending");

    auto* closed = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    closed->set_name("join-closed");
    closed->pack_start(*joinLabel("Invitations are not open yet. You can still apply, and we will review your application."),
                       Gtk::PACK_SHRINK);
    auto* applyButton = joinButton("join-apply", "Apply", true);
    closed->pack_start(*applyButton, Gtk::PACK_SHRINK);
    views_->add(*closed, "closed");

    auto* admitted = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    admitted->set_name("join-admitted");
    admitted->pack_start(*joinLabel("You are in. Check your email: we sent a link to set your password."),
                         Gtk::PACK_SHRINK);
    views_->add(*admitted, "admitted");

    roles_->signal_changed().connect(lifetime_.guard([this] {
        const std::string id = roles_->get_active_id();
        if (!id.empty() && id != role_) chooseRole(id);
    }));
    continue_->signal_clicked().connect(lifetime_.guard([this] { start(); }));
    share_->signal_clicked().connect(lifetime_.guard([this] { shareLink(); }));
    check_->signal_clicked().connect(lifetime_.guard([this] { refresh(); }));
    confirm_->signal_clicked().connect(lifetime_.guard([this] { confirmCode(); }));
    applyButton->signal_clicked().connect(lifetime_.guard([this] { apply(); }));
    show_all();
    render();
    check();
}

JoinPage::~JoinPage() { lifetime_.end(); }

std::shared_ptr<ReferralInviteRepository> JoinPage::repo() const {
    try {
        return platform::read(container_, referralInviteRepositoryProvider);
    } catch (...) {
        platform::noteIgnoredFailure("join repository", std::current_exception());
        return nullptr;
    }
}

std::string JoinPage::shownView() const {
    if (closed_) return "closed";
    if (status_ && status_->state == JoinState::admitted) return "admitted";
    if (!started_ || !status_) return "form";
    return "pending";
}

void JoinPage::chooseRole(const std::string& role) {
    role_ = role;
    if (roles_->get_active_id() != role) roles_->set_active_id(role);
    render();
}

void JoinPage::check() {
    auto repository = repo();
    if (!repository) {
        closed_ = true;
        render();
        return;
    }
    [](JoinPage* self, platform::WidgetLifetime::Token alive, std::shared_ptr<ReferralInviteRepository> r,
       std::string code) -> platform::Future<void> {
        try {
            auto resolving = r->resolveJoinLink(code);
            co_await std::move(resolving);
        } catch (const ReferralInviteException& e) {
            if (e.flagOff() && alive) {
                self->closed_ = true;
                self->render();
            }
        } catch (...) {
            // Only invitations being closed changes the page; the form stays.
            platform::noteIgnoredFailure("join link check", std::current_exception());
        }
    }(this, lifetime_.token(), std::move(repository), referralCode_)
                                             .ignore();
}

template <class Action>
void JoinPage::run(Action action) {
    auto repository = repo();
    if (!repository || busy_) return;
    busy_ = true;
    error_.reset();
    render();
    [](JoinPage* self, platform::WidgetLifetime::Token alive, std::shared_ptr<ReferralInviteRepository> r,
       Action act) -> platform::Future<void> {
        std::optional<std::string> failure;
        try {
            auto acting = act(self, alive, *r);
            co_await std::move(acting);
        } catch (const ReferralInviteException& e) {
            failure = referralErrorText(e.code());
        } catch (...) {
            // A lost connection says so too: the newcomer can try again.
            platform::noteIgnoredFailure("join step", std::current_exception());
            failure = kSomethingWrong;
        }
        if (!alive) co_return;
        self->busy_ = false;
        self->error_ = failure;
        self->render();
    }(this, lifetime_.token(), std::move(repository), std::move(action))
                                             .ignore();
}

void JoinPage::start() {
    const std::string npi = joinRoleTakesNpi(role_) ? std::string(npi_->get_text()) : std::string();
    run([email = std::string(email_->get_text()), first = std::string(firstName_->get_text()),
         last = std::string(lastName_->get_text()), state = std::string(state_->get_text()), npi, role = role_,
         code = referralCode_](JoinPage* self, platform::WidgetLifetime::Token alive,
                               ReferralInviteRepository& r) -> platform::Future<void> {
        auto starting = r.startJoin(email, first, last, npi, code, role, state);
        JoinStarted started = co_await std::move(starting);
        auto reading = r.joinStatus(started.joinToken);
        JoinStatus status = co_await std::move(reading);
        if (!alive) co_return;
        self->started_ = std::move(started);
        self->status_ = status;
    });
}

void JoinPage::refresh() {
    if (!started_) return;
    run([token = started_->joinToken](JoinPage* self, platform::WidgetLifetime::Token alive,
                                      ReferralInviteRepository& r) -> platform::Future<void> {
        auto reading = r.joinStatus(token);
        JoinStatus status = co_await std::move(reading);
        if (alive) self->status_ = status;
    });
}

void JoinPage::confirmCode() {
    if (!started_) return;
    run([token = started_->joinToken, code = std::string(code_->get_text())](
            JoinPage* self, platform::WidgetLifetime::Token alive, ReferralInviteRepository& r) -> platform::Future<void> {
        auto confirming = r.confirmSchoolEmail(token, code);
        co_await std::move(confirming);
        auto reading = r.joinStatus(token);
        JoinStatus status = co_await std::move(reading);
        if (alive) self->status_ = status;
    });
}

void JoinPage::shareLink() {
    if (!started_) return;
    run([](JoinPage* self, platform::WidgetLifetime::Token alive, ReferralInviteRepository& r) -> platform::Future<void> {
        std::string token = self->started_->requestToken;
        const auto expires = self->started_->requestExpiresAt;
        if (expires && expires->microsecondsSinceEpoch() < self->clock_->now().microsecondsSinceEpoch()) {
            auto renewing = r.renewVouchLink(self->started_->joinToken);
            auto renewed = co_await std::move(renewing);
            if (!alive) co_return;
            // Kept, so later shares send this link until it lapses too.
            token = renewed.second;
            self->started_->requestToken = renewed.second;
            self->started_->requestExpiresAt = renewed.first;
        }
        if (!alive) co_return;
        auto sharing = shareLinkWithFeedback(*self, vouchRequestLink(Endpoints::appBaseUrl(), token), self->share_);
        co_await std::move(sharing);
    });
}

void JoinPage::apply() {
    const std::string location =
        referralCode_.empty() ? std::string("/apply") : "/apply?r=" + platform::encodeComponent(referralCode_);
    if (platform::Router* router = platform::routerOf(*this)) router->pushReplacement(location).ignore();
}

void JoinPage::render() {
    views_->set_visible_child(shownView());
    intro_->set_text(referralCode_.empty()
                         ? "Tell us who you are. Without a link from a colleague, two members have to vouch for you."
                         : "Tell us who you are. We check your NPI against the public registry, then your colleague "
                           "vouches for you.");
    npiBlock_->set_visible(joinRoleTakesNpi(role_));
    for (Gtk::Label* error : {formError_, pendingError_}) {
        error->set_text(error_.value_or(""));
        error->set_visible(error_.has_value());
    }
    for (Gtk::Button* b : {continue_, share_, check_, confirm_}) b->set_sensitive(!busy_);
    if (status_)
        count_->set_text(std::to_string(status_->vouchesReceived) + " of " + std::to_string(status_->vouchesNeeded) +
                         " received. You cannot see anything in Quorvane until you are in. We keep only your name, "
                         "email and role, and delete them after 30 days if nobody vouches.");
    const bool askCode = started_ && started_->schoolCodeSent && status_ && !status_->schoolEmailConfirmed;
    codeBlock_->set_visible(askCode);
}

}  // namespace quorvane
