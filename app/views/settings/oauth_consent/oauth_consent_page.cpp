#include "app/views/settings/oauth_consent/oauth_consent_page.h"

#include <gtkmm/scrolledwindow.h>

#include "app/api/vexo_instance.h"
#include "app/core/errors/snack_bar_messenger.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/shared/page_bar.h"
#include "app/widgets/shared/widget_snack_bar_context.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/route.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/time/clock.h"

namespace quorvane {

namespace {

constexpr const char* kConsentRedoMessage = "Nothing was connected. Start again from the app that asked.";

// Plain text, never markup: names, hosts and scopes are the server's words.
Gtk::Label* consentLabel(const std::string& text, const char* styleClass = nullptr, bool centred = false) {
    auto* l = Gtk::make_managed<Gtk::Label>();
    l->set_use_markup(false);
    l->set_text(text);
    l->set_line_wrap(true);
    // Keeps the sheet within its 520-unit column.
    l->set_max_width_chars(60);
    l->set_halign(centred ? Gtk::ALIGN_CENTER : Gtk::ALIGN_START);
    l->set_xalign(centred ? 0.5F : 0.0F);
    l->set_justify(centred ? Gtk::JUSTIFY_CENTER : Gtk::JUSTIFY_LEFT);
    if (styleClass) l->get_style_context()->add_class(styleClass);
    return l;
}

platform::DateTime consentNow() { return platform::LoopClock(platform::EventLoop::current()).now(); }

}  // namespace

std::string formatConsentRemaining(std::chrono::microseconds remaining) {
    if (remaining.count() <= 0) return "0s";
    const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(remaining).count();
    if (seconds < 60) return std::to_string(seconds) + "s";
    const long long rest = seconds % 60;
    return std::to_string(seconds / 60) + ":" + (rest < 10 ? "0" : "") + std::to_string(rest);
}

OAuthConsentPage::OAuthConsentPage(platform::ProviderContainer& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), container_(container), challenge_(PendingOAuthConsent::take()) {
    set_name("oauthConsent.page");
    pack_start(*Gtk::make_managed<PageBar>("Connect an app", PageBar::backOr(*this, "/")), Gtk::PACK_SHRINK);
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    body_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    scroller->add(*body_);
    pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
    if (challenge_) {
        SentryService::instance().captureUIEvent("OAuthConsentShown");
        if (challenge_->expiresAt) {
            tick();
            if (remaining_ && remaining_->count() > 0)
                countdown_ = platform::EventLoop::current().postPeriodic(std::chrono::seconds(1),
                                                                          lifetime_.guard([this] { tick(); }));
        }
    }
    redraw();
    show_all();
}

OAuthConsentPage::~OAuthConsentPage() {
    countdown_.cancel();
    lifetime_.end();
}

void OAuthConsentPage::tick() {
    remaining_ = challenge_->remainingAt(consentNow());
    if (!remaining_ || remaining_->count() <= 0) countdown_.cancel();
    // Only the label changes while the sheet stays.
    if (view_ == "sheet" && remaining_ && remaining_->count() > 0 && countdownLabel_) {
        countdownLabel_->set_text("This request expires in " + formatConsentRemaining(*remaining_));
        return;
    }
    if (!view_.empty()) redraw();
}

void OAuthConsentPage::redraw() {
    if (!challenge_) return showNothing("There is nothing to approve.", "Start again from the app that asked to connect.");
    if (result_ && result_->outcome == OAuthConsentOutcome::unavailable)
        return showNothing("Connecting apps is unavailable right now.", "Nothing was connected. Please try again later.");
    if (result_ && result_->outcome != OAuthConsentOutcome::answered)
        return showNothing("This request is no longer valid.", kConsentRedoMessage);
    if (challenge_->hasExpiredAt(consentNow())) return showNothing("This request has expired.", kConsentRedoMessage);
    showSheet();
}

void OAuthConsentPage::showNothing(const std::string& title, const std::string& message) {
    std::string view = "nothing";
    if (title == "Connecting apps is unavailable right now.") view = "unavailable";
    else if (title == "This request is no longer valid.") view = "startAgain";
    else if (title == "This request has expired.") view = "expired";
    if (view == view_) return;
    view_ = view;
    countdownLabel_ = nullptr;
    for (Gtk::Widget* child : body_->get_children()) gtk_widget_destroy(GTK_WIDGET(child->gobj()));
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    box->set_name("oauthConsent.nothing");
    box->get_style_context()->add_class("oauth-consent-nothing");
    box->set_halign(Gtk::ALIGN_CENTER);
    box->set_valign(Gtk::ALIGN_CENTER);
    box->set_vexpand(true);
    box->pack_start(*Gtk::make_managed<MIcon>("link_off", 48), Gtk::PACK_SHRINK);
    box->pack_start(*consentLabel(title, "oauth-consent-title", true), Gtk::PACK_SHRINK);
    box->pack_start(*consentLabel(message, "muted", true), Gtk::PACK_SHRINK);
    body_->pack_start(*box, Gtk::PACK_EXPAND_WIDGET);
    body_->show_all();
}

void OAuthConsentPage::showSheet() {
    view_ = "sheet";
    for (Gtk::Widget* child : body_->get_children()) gtk_widget_destroy(GTK_WIDGET(child->gobj()));
    const OAuthConsentChallenge& c = *challenge_;
    auto* sheet = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    sheet->set_name("oauthConsent.sheet");
    sheet->get_style_context()->add_class("oauth-consent-sheet");
    sheet->set_halign(Gtk::ALIGN_CENTER);
    sheet->set_margin_top(24);
    sheet->set_margin_bottom(24);
    sheet->set_margin_start(16);
    sheet->set_margin_end(16);
    sheet->pack_start(*consentLabel(c.clientName + " wants to use your Quorvane account", "oauth-consent-title"),
                      Gtk::PACK_SHRINK);
    if (auto host = c.clientHost()) sheet->pack_start(*consentLabel(*host, "muted"), Gtk::PACK_SHRINK);
    if (c.scopes.empty()) {
        sheet->pack_start(*consentLabel("It is not asking for access to anything."), Gtk::PACK_SHRINK);
    } else {
        sheet->pack_start(*consentLabel("If you allow this, it will be able to:"), Gtk::PACK_SHRINK);
        for (const OAuthConsentScope& s : c.scopes) {
            auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
            line->pack_start(*Gtk::make_managed<MIcon>("check", 20), Gtk::PACK_SHRINK);
            auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
            texts->pack_start(*consentLabel(s.description), Gtk::PACK_SHRINK);
            texts->pack_start(*consentLabel(s.scope, "oauth-consent-scope-id"), Gtk::PACK_SHRINK);
            line->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
            sheet->pack_start(*line, Gtk::PACK_SHRINK);
        }
    }
    if (!c.redirectHost.empty()) {
        auto* back = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        back->get_style_context()->add_class("oauth-consent-return");
        back->pack_start(*Gtk::make_managed<MIcon>("open_in_new", 20), Gtk::PACK_SHRINK);
        back->pack_start(*consentLabel("You will be returned to " + c.redirectHost), Gtk::PACK_EXPAND_WIDGET);
        sheet->pack_start(*back, Gtk::PACK_SHRINK);
    }
    std::function<void()> onAllow, onDeny;
    if (!busy_) {
        onAllow = [this] { decide(true).ignore(); };
        onDeny = [this] { decide(false).ignore(); };
    }
    auto* allow = Gtk::make_managed<MButton>(MButton::Params{.label = "Allow",
                                                             .onPressed = onAllow,
                                                             .variant = MButtonVariant::primary,
                                                             .loading = busy_,
                                                             .expand = true,
                                                             .key = "oauthConsent.allow"});
    a11y::setName(*allow, busy_ ? "Allowing " + c.clientName : "Allow " + c.clientName + " to use your account");
    sheet->pack_start(*allow, Gtk::PACK_SHRINK);
    auto* deny = Gtk::make_managed<MButton>(MButton::Params{.label = "Don't allow",
                                                            .onPressed = onDeny,
                                                            .variant = MButtonVariant::secondary,
                                                            .expand = true,
                                                            .key = "oauthConsent.deny"});
    a11y::setName(*deny, "Don't allow " + c.clientName + " to use your account");
    sheet->pack_start(*deny, Gtk::PACK_SHRINK);
    countdownLabel_ = nullptr;
    if (remaining_) {
        countdownLabel_ = consentLabel("This request expires in " + formatConsentRemaining(*remaining_), "muted", true);
        countdownLabel_->set_name("oauthConsent.countdown");
        sheet->pack_start(*countdownLabel_, Gtk::PACK_SHRINK);
    }
    body_->pack_start(*sheet, Gtk::PACK_SHRINK);
    body_->show_all();
}

platform::Future<void> OAuthConsentPage::decide(bool allow) {
    if (!challenge_ || busy_) co_return;
    auto alive = lifetime_.token();
    SentryService::instance().captureUIEvent(allow ? "OAuthConsentAllowed" : "OAuthConsentDenied");
    busy_ = true;
    // Redrawn on the next turn: the pressed button is not destroyed inside its own click.
    platform::EventLoop::current().post(lifetime_.guard([this] {
        if (busy_ && view_ == "sheet") showSheet();
    }));
    OAuthConsentResult result{OAuthConsentOutcome::failed, allow};
    try {
        auto api = platform::read(container_, vexoInstanceProvider(std::nullopt));
        const OAuthCompletionHooks hooks = platform::read(container_, oauthCompletionHooksProvider);
        OAuthConsentService service(api, hooks.launch);
        auto deciding = service.decide(*challenge_, allow);
        result = co_await std::move(deciding);
    } catch (...) {
        // The browser would not open the return address: the decision stands
        // on the backend, but the member was not sent back.
        result = OAuthConsentResult{OAuthConsentOutcome::failed, allow};
    }
    if (!alive) co_return;
    busy_ = false;
    WidgetSnackBarContext context(*this);
    if (result.outcome == OAuthConsentOutcome::answered) {
        SnackBarMessenger::showSuccess(context, allow ? "Connected. You can disconnect it any time in Settings."
                                                      : "Not connected. Nothing was shared.");
        leave();
        co_return;
    }
    if (result.outcome == OAuthConsentOutcome::failed) {
        SnackBarMessenger::showError(context, "Could not send your answer. Please try again.");
        result_.reset();
    } else {
        result_ = result;
    }
    platform::EventLoop::current().post(lifetime_.guard([this] {
        view_.clear();
        redraw();
    }));
}

void OAuthConsentPage::leave() {
    if (routerGoBack(*this)) return;
    if (auto* r = platform::routerOf(*this)) r->go("/");
}

Gtk::Widget* buildOAuthConsentPage(platform::RouteContext& ctx, const platform::RouterState&) {
    return Gtk::make_managed<OAuthConsentPage>(ctx.container());
}

}  // namespace quorvane
