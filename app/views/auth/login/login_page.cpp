#include "app/views/auth/login/login_page.h"

#include <glibmm/markup.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/stylecontext.h>

#include <cmath>

#include "app/api/vexo_instance.h"
#include "app/config/root/root_providers.h"
#include "app/config/router/records/main.h"
#include "app/services/auth/oauth/oauth_authorize_request.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/services/waitlist/waitlist_service.h"
#include "app/views/auth/login/apply_hand_off.h"
#include "app/views/auth/login/login_hooks.h"
#include "app/views/auth/login/sign_in_form.h"
#include "app/views/auth/login/terms_sentence.h"
#include "app/views/auth/widgets/auth_error_banner.h"
#include "app/views/auth/widgets/auth_styles.h"
#include "app/views/shared/widgets/c_button.h"
#include "app/views/shared/widgets/input_field.h"
#include "app/views/auth/widgets/login_brand_mark.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_page_width.h"
#include "platform/async/best_effort.h"
#include "platform/prefs/preferences.h"
#include "platform/router/route.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/frame_callbacks.h"
#include "platform/ui/discard_child.h"

namespace quorvane {

namespace {

constexpr auto kScrollDuration = std::chrono::milliseconds(300);
constexpr auto kScrollStep = std::chrono::milliseconds(16);

void recordUiEvent(const char* name) {
    platform::bestEffort("ui event", [&] {
        SentryService::instance().captureUIEvent(name);
    });
}

Gtk::Label* textLine(const std::string& text, const char* styleClass, const char* name = nullptr) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->set_line_wrap(true);
    label->set_max_width_chars(1);
    label->set_hexpand(true);
    if (styleClass) label->get_style_context()->add_class(styleClass);
    if (name) label->set_name(name);
    return label;
}

Gtk::Label* heading(const std::string& text, const char* name) {
    auto* label = textLine(text, "text-headline-small", name);
    a11y::setRole(*label, ATK_ROLE_HEADING);
    return label;
}

Gtk::Button* textButton(const std::string& text, const char* name, std::function<void()> onPressed) {
    auto* button = Gtk::make_managed<Gtk::Button>(text);
    button->set_name(name);
    button->get_style_context()->add_class("m-button");
    button->get_style_context()->add_class("tertiary");
    button->signal_clicked().connect(std::move(onPressed));
    return button;
}

std::shared_ptr<WaitlistService> waitlistFor(platform::ProviderContainer& container) {
    std::string base;
    try {
        base = platform::read(container, apiConfigProvider).apiBaseUrl;
    } catch (...) {
        base = apiConfig().apiBaseUrl;
    }
    return std::make_shared<WaitlistService>(base);
}

std::string escape(const std::string& s) { return Glib::Markup::escape_text(s); }

}  // namespace

LoginPage::LoginPage(platform::ProviderContainer& container, platform::Router* router, LoginPageArgs args)
    : Glib::ObjectBase("QuorvaneLoginPage"),
      controller_(LoginPageController::create(args, waitlistFor(container))),
      hooks_(platform::read(container, loginHooksProvider)),
      router_(router) {
    ensureAuthStyles();
    set_name("login-page");
    get_style_context()->add_class("q-page");
    set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);

    std::shared_ptr<platform::Preferences> prefs;
    try {
        prefs = platform::read(container, sharedPreferencesProvider);
    } catch (...) {
        prefs.reset();
    }
    controller_->start(prefs.get());

    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 24);
    column->set_margin_top(32);
    column->set_margin_bottom(32);
    column->set_margin_start(24);
    column->set_margin_end(24);

    // 1. Where the member was going.
    if (controller_->isSignInFirstVisit()) {
        auto* banner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        banner->set_name("login.destinationBanner");
        banner->get_style_context()->add_class("auth-destination-banner");
        auto* lock = Gtk::make_managed<MIcon>("lock_outline", 20);
        a11y::exclude(*lock);
        banner->pack_start(*lock, Gtk::PACK_SHRINK);
        auto* line = textLine(controller_->bannerLine(), nullptr, "login.destinationBanner.text");
        banner->pack_start(*line, Gtk::PACK_EXPAND_WIDGET);
        column->pack_start(*banner, Gtk::PACK_SHRINK);
    }

    // 2. The mark.
    column->pack_start(*Gtk::make_managed<LoginBrandMark>(), Gtk::PACK_SHRINK);

    // 3. Signing in.
    auto* signIn = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    signIn->pack_start(*heading("Sign in", "login.signInHeading"), Gtk::PACK_SHRINK);
    signIn->pack_start(*textLine("Welcome back.", "auth-muted"), Gtk::PACK_SHRINK);
    form_ = Gtk::make_managed<SignInForm>(container);
    form_->set_margin_top(8);
    signIn->pack_start(*form_, Gtk::PACK_SHRINK);
    // Outside-account sign-in is switched off in this build, so its section shows nothing.
    column->pack_start(*Gtk::make_managed<MPageWidth>(400, signIn), Gtk::PACK_SHRINK);

    // 4. New here.
    auto* newHere = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    newHere->set_halign(Gtk::ALIGN_CENTER);
    auto* question = Gtk::make_managed<Gtk::Label>("New to Quorvane?");
    newHere->pack_start(*question, Gtk::PACK_SHRINK);
    newHere->pack_start(*textButton("Apply to join", "login.applyToJoin", [this] { scrollToApply(); }),
                        Gtk::PACK_SHRINK);
    column->pack_start(*newHere, Gtk::PACK_SHRINK);

    // 5, 6.
    column->pack_start(*buildApplySection(), Gtk::PACK_SHRINK);
    column->pack_start(*buildFooter(), Gtk::PACK_SHRINK);

    auto* page = Gtk::make_managed<MPageWidth>(540, column);
    page->set_valign(Gtk::ALIGN_START);
    add(*page);
    show_all_children();

    controller_->onChanged = [this] { refreshApply(); };
    refreshApply();

    if (args.passwordResetSuccess) {
        auto alive = lifetime_.token();
        platform::addPostFrameCallback([this, alive] {
            if (!alive) return;
            if (hooks_.showPasswordResetSuccess) hooks_.showPasswordResetSuccess(*this);
        });
    }
}

LoginPage::~LoginPage() {
    lifetime_.end();
    controller_->dispose();
}

Gtk::Widget* LoginPage::buildApplySection() {
    auto* section = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
    section->set_name("login.applySection");
    auto* title = heading("Apply to join Quorvane", "login.applyHeading");
    applyHeading_ = title;
    section->pack_start(*title, Gtk::PACK_SHRINK);

    // The professional type.
    auto* typeBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    typeBox->get_style_context()->add_class("m-text-field");
    auto* typeLabel = textLine("Professional Type", "field-label");
    a11y::exclude(*typeLabel);
    typeBox->pack_start(*typeLabel, Gtk::PACK_SHRINK);
    profileType_.set_name("login.profileType");
    profileType_.get_style_context()->add_class("auth-dropdown");
    auto* face = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    profileTypeText_.set_text("Choose your professional type");
    profileTypeText_.set_xalign(0);
    profileTypeText_.set_hexpand(true);
    profileTypeText_.get_style_context()->add_class("auth-dropdown-hint");
    face->pack_start(profileTypeText_, Gtk::PACK_EXPAND_WIDGET);
    auto* arrow = Gtk::make_managed<MIcon>("arrow_drop_down", 24);
    a11y::exclude(*arrow);
    face->pack_end(*arrow, Gtk::PACK_SHRINK);
    a11y::exclude(profileTypeText_);
    profileType_.add(*face);
    profileType_.set_hexpand(true);
    a11y::setName(profileType_, "Professional Type");
    auto* menu = Gtk::make_managed<Gtk::Menu>();
    for (ProfileType type : kProfileTypes) {
        auto* item = Gtk::make_managed<Gtk::MenuItem>(profileTypeLabel(type));
        item->set_name("login.profileType." + profileTypeName(type));
        item->signal_activate().connect([this, type] { chooseProfileType(type); });
        menu->append(*item);
    }
    menu->show_all();
    profileType_.set_popup(*menu);
    typeBox->pack_start(profileType_, Gtk::PACK_SHRINK);
    section->pack_start(*typeBox, Gtk::PACK_SHRINK);

    // The applicant's e-mail.
    InputField::Params email;
    email.label = "Email";
    email.hint = "name@school.edu";
    email.keyboardType = KeyboardType::email;
    email.key = "login.applyEmail";
    email.validator = [this](const std::string& text) { return controller_->applicantEmailError(text); };
    email.onChanged = [this](const std::string& text) { controller_->setApplicantEmail(text); };
    email.onSubmitted = [this](const std::string&) { controller_->submitApplicantEmail(); };
    applyEmail_ = Gtk::make_managed<InputField>(std::move(email));
    checkingSpinner_.set_name("login.applyEmail.checking");
    checkingSpinner_.set_size_request(18, 18);
    a11y::setName(checkingSpinner_, "Checking your email address");
    applyEmail_->setTrailing(&checkingSpinner_);
    section->pack_start(*applyEmail_, Gtk::PACK_SHRINK);

    // The note.
    auto* note = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    note->set_name("login.eduNote");
    note->get_style_context()->add_class("auth-note");
    auto* noteTitle = textLine("Important for Students, Residents & Faculty", "text-title-small");
    noteTitle->set_markup("<b>" + escape("Important for Students, Residents & Faculty") + "</b>");
    note->pack_start(*noteTitle, Gtk::PACK_SHRINK);
    note->pack_start(*textLine("Dental students and residents must use their .edu email to join. Faculty members are "
                               "encouraged to use their .edu email to connect with colleagues and students.",
                               "text-body-small"),
                     Gtk::PACK_SHRINK);
    section->pack_start(*note, Gtk::PACK_SHRINK);

    section->pack_start(availabilitySlot_, Gtk::PACK_SHRINK);

    // The terms.
    auto* termsRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    terms_.set_name("login.terms");
    terms_.set_valign(Gtk::ALIGN_START);
    a11y::setName(terms_, "I agree to the Terms of Service and Privacy Policy");
    terms_.signal_toggled().connect([this] { controller_->setTermsAccepted(terms_.get_active()); });
    termsRow->pack_start(terms_, Gtk::PACK_SHRINK);
    // A press on the words toggles the box; a press on a link opens it instead.
    TermsSentence sentence = buildTermsSentence(terms_, [this](const std::string& uri) { openLink(uri); });
    sentence.label->set_name("login.termsSentence");
    termsRow->pack_start(*sentence.widget, Gtk::PACK_EXPAND_WIDGET);
    section->pack_start(*termsRow, Gtk::PACK_SHRINK);

    // The button and what blocks it.
    apply_ = Gtk::make_managed<CButton>(
        "Apply for access",
        [this] {
            if (!controller_->isFormValid()) return;
            recordUiEvent("ApplyButtonPressed");
            if (router_)
                router_->push(controller_->applyLocation(),
                              std::any(ApplyHandOff{controller_->trimmedEmail(), controller_->termsAccepted()}))
                    .ignore();
        },
        CButton::Type::filled, "login.apply");
    section->pack_start(*apply_, Gtk::PACK_SHRINK);
    blocker_.set_name("login.applyBlocker");
    blocker_.set_line_wrap(true);
    blocker_.set_max_width_chars(1);
    blocker_.set_hexpand(true);
    blocker_.get_style_context()->add_class("auth-muted");
    blocker_.get_style_context()->add_class("text-body-small");
    section->pack_start(blocker_, Gtk::PACK_SHRINK);
    return section;
}

Gtk::Widget* LoginPage::buildFooter() {
    auto* footer = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    footer->set_halign(Gtk::ALIGN_CENTER);
    footer->pack_start(*textButton("Need help getting started?", "login.help",
                                   [this] {
                                       recordUiEvent("HelpLinkPressed");
                                       if (router_) HelpPageRoute{}.push(*router_).ignore();
                                   }),
                       Gtk::PACK_SHRINK);
    footer->pack_start(*textButton("See what we are building", "login.roadmap",
                                   [this] {
                                       recordUiEvent("RoadmapLinkPressed");
                                       if (router_) RoadmapPageRoute{}.push(*router_).ignore();
                                   }),
                       Gtk::PACK_SHRINK);
    return footer;
}

void LoginPage::openLink(const std::string& uri) {
    const char* url = uri == "terms" ? termsOfServiceUrl() : privacyPolicyUrl();
    if (hooks_.openExternal) hooks_.openExternal(url);
}

void LoginPage::chooseProfileType(ProfileType type) {
    profileTypeText_.set_text(profileTypeLabel(type));
    profileTypeText_.get_style_context()->remove_class("auth-dropdown-hint");
    a11y::setName(profileType_, "Professional Type, " + profileTypeLabel(type));
    controller_->selectProfileType(type);
    // The rules of the e-mail depend on the type.
    if (applyEmail_->errorText()) applyEmail_->validate();
}

void LoginPage::refreshApply() {
    const LoginPageController& c = *controller_;
    checkingSpinner_.set_visible(c.checking());
    if (c.checking())
        checkingSpinner_.start();
    else
        checkingSpinner_.stop();
    if (c.availabilityMessage()) {
        if (!availabilityError_) {
            availabilityError_ = Gtk::make_managed<AuthErrorBanner>(*c.availabilityMessage());
            availabilityError_->set_name("login.availabilityError");
            availabilitySlot_.pack_start(*availabilityError_, Gtk::PACK_SHRINK);
            availabilityError_->show();
        } else {
            availabilityError_->setMessage(*c.availabilityMessage());
        }
    } else if (availabilityError_) {
        platform::discardChild(availabilitySlot_, *availabilityError_);
        availabilityError_ = nullptr;
    }
    apply_->setEnabled(c.isFormValid());
    auto blocker = c.applyBlocker();
    const bool show = blocker && c.applyStarted();
    blocker_.set_text(show ? *blocker : "");
    blocker_.set_visible(show);
}

void LoginPage::scrollToApply() {
    auto adjustment = get_vadjustment();
    int x = 0, y = 0;
    Gtk::Widget* content = get_child();
    if (!content || !applyHeading_->translate_coordinates(*content, 0, 0, x, y)) return;
    const double from = adjustment->get_value();
    const double to = std::min<double>(y, adjustment->get_upper() - adjustment->get_page_size());
    auto& loop = platform::EventLoop::current();
    const platform::MonoTime start = loop.now();
    auto alive = lifetime_.token();
    // Each timer holds the step; the step only refers to itself weakly, so
    // it goes once the last timer ran.
    auto step = std::make_shared<std::function<void()>>();
    std::weak_ptr<std::function<void()>> weakStep = step;
    *step = [alive, adjustment, from, to, start, weakStep]() {
        if (!alive) return;
        auto& l = platform::EventLoop::current();
        double t = std::min(1.0, std::chrono::duration<double>(l.now() - start) /
                                     std::chrono::duration<double>(kScrollDuration));
        double eased = 1 - std::pow(1 - t, 3);  // ease-out
        adjustment->set_value(from + (to - from) * eased);
        if (t >= 1.0) return;
        if (auto next = weakStep.lock()) l.postDelayed(kScrollStep, [next] { (*next)(); });
    };
    (*step)();
}

Gtk::Widget* createLoginPage(platform::ProviderContainer& container, platform::Router* router, LoginPageArgs args) {
    return Gtk::make_managed<LoginPage>(container, router, std::move(args));
}

Gtk::Widget* buildLoginPage(platform::RouteContext& ctx, const platform::RouterState& s) {
    LoginPageArgs args;
    args.intendedRoute = s.queryParameter("intendedRoute");
    args.passwordResetSuccess = s.queryParameter("password_reset_success") == "true";
    args.pendingAuthorize = PendingOAuthAuthorize::pending();
    return createLoginPage(ctx.container(), &ctx.router(), std::move(args));
}

}  // namespace quorvane
