#include "app/views/auth/invite_registration/invite_registration_page.h"

#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/settings.h>
#include <gtkmm/spinner.h>
#include <glibmm/main.h>

#include <utility>

#include "app/views/auth/invite_registration/invite_brand_panel.h"
#include "app/views/auth/invite_registration/invite_identity_step.h"
#include "app/views/auth/invite_registration/invite_registration_policy.h"
#include "app/views/auth/invite_registration/invite_step_panels.h"
#include "app/views/auth/login/login_hooks.h"
#include "app/views/auth/onboarding/onboarding_progress_bar.h"
#include "app/views/auth/widgets/auth_link_error_view.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/views/shared/npi/npi_links.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/async/best_effort.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/ui/snackbar_host.h"
#include "platform/state/providers.h"

namespace quorvane {

namespace {

constexpr const char* kInviteSuccessColor = "#10B981";
constexpr const char* kInviteWarningColor = "#F59E0B";
constexpr int kInvitePanelWidth = 400;
constexpr unsigned kInviteTransitionMs = 250;

Gtk::Label* invitePageLabel(const std::string& text, const char* styleClass) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_line_wrap(true);
    label->set_justify(Gtk::JUSTIFY_CENTER);
    label->set_max_width_chars(48);
    label->get_style_context()->add_class(styleClass);
    return label;
}

std::string inviteErrorIconName(InviteErrorIcon icon) {
    switch (icon) {
        case InviteErrorIcon::checkMark: return "check_circle";
        case InviteErrorIcon::cancel: return "cancel";
        case InviteErrorIcon::clock: return "schedule";
        case InviteErrorIcon::error: break;
    }
    return "error";
}

}  // namespace

InviteStepStandIn::InviteStepStandIn(const std::string& title, std::function<void()> onContinue) {
    set_spacing(16);
    set_size_request(-1, -1);
    set_halign(Gtk::ALIGN_CENTER);
    set_valign(Gtk::ALIGN_START);
    set_margin_top(32);
    auto* heading = invitePageLabel(title, "text-headline-small");
    heading->set_max_width_chars(32);
    pack_start(*heading, Gtk::PACK_SHRINK);
    continue_ = Gtk::make_managed<Gtk::Button>("Continue");
    continue_->get_style_context()->add_class("m-button");
    continue_->get_style_context()->add_class("primary");
    continue_->signal_clicked().connect(std::move(onContinue));
    pack_start(*continue_, Gtk::PACK_SHRINK);
}

InviteRegistrationPage::InviteRegistrationPage(platform::ProviderContainer& container, platform::Router* router,
                                               std::string inviteId)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), container_(container) {
    set_name(kName);
    InviteRegistrationController::PageLinks links;
    links.container = &container;
    links.inviteId = inviteId;
    links.refresh = [this](const std::function<void()>& change) {
        change();
        render();
    };
    links.go = [router](const std::string& route) {
        if (router) router->go(route);
    };
    links.announce = [this](const std::string& text) { a11y::announce(*this, text); };
    controller_ = std::make_shared<InviteRegistrationController>(std::move(links));
    stepsWatch_ = platform::listen(container, onboardingControllerProvider(inviteId),
                                   [this](const InviteOnboardingState* before, const InviteOnboardingState& now) {
                                       if (view_ == InviteRegistrationView::steps) updateSteps(before, now);
                                   });
    // The layout changes after the allocation that asked for it, never inside it.
    signal_size_allocate().connect([this](Gtk::Allocation& a) {
        const int width = a.get_width();
        if ((width >= kWideWidth) == wide_ && brandSlot_ && brandSlot_->get_visible() == wide_) return;
        widthChange_.disconnect();
        widthChange_ = Glib::signal_idle().connect([this, width] {
            applyWidth(width);
            return false;
        });
    });
    render();
    controller_->loadInviteDetails().ignore();
    show_all();
}

InviteRegistrationPage::~InviteRegistrationPage() {
    lifetime_.end();
    popScope_.close();
    widthChange_.disconnect();
    stepsWatch_.close();
    controller_->dispose();
}

const InviteModel* InviteRegistrationPage::invite() const {
    return controller_->invite() ? &*controller_->invite() : nullptr;
}

InviteStepStandIn* InviteRegistrationPage::currentStandIn() {
    return stack_ ? dynamic_cast<InviteStepStandIn*>(stack_->get_visible_child()) : nullptr;
}

InviteStepPanel* InviteRegistrationPage::currentPanel() {
    return stack_ ? dynamic_cast<InviteStepPanel*>(stack_->get_visible_child()) : nullptr;
}

InviteStepPanel* InviteRegistrationPage::buildPanel(InviteOnboardingStep step) {
    switch (step) {
        case InviteOnboardingStep::welcome: return Gtk::make_managed<InviteWelcomeStep>(controller_);
        case InviteOnboardingStep::role: return Gtk::make_managed<InviteRoleStep>(controller_);
        case InviteOnboardingStep::phone: return Gtk::make_managed<InvitePhoneStep>(controller_);
        case InviteOnboardingStep::identity: return Gtk::make_managed<InviteIdentityStep>(container_, controller_);
        case InviteOnboardingStep::photo: {
            bool required = false;
            platform::bestEffort("invite photo switch",
                                 [&] { required = platform::read(container_, inviteProfilePhotoRequiredProvider); });
            return Gtk::make_managed<InvitePhotoStep>(controller_, required);
        }
        case InviteOnboardingStep::pledge: return Gtk::make_managed<InvitePledgeStep>(controller_);
        case InviteOnboardingStep::verifyEmail: return Gtk::make_managed<InviteVerifyEmailStep>(controller_);
        case InviteOnboardingStep::password: {
            auto alive = lifetime_.token();
            return Gtk::make_managed<InvitePasswordStep>(controller_, [this, alive](const std::string& which) {
                if (!alive.alive()) return;
                if (which == "terms")
                    openTermsOfService();
                else
                    openPrivacyPolicy();
            });
        }
        default: break;
    }
    return Gtk::make_managed<InviteStepStandIn>(inviteStepTitle(step, invite()),
                                                [c = controller_, step] { c->continueFrom(step); });
}

void InviteRegistrationPage::syncPanels() {
    if (!stack_) return;
    for (Gtk::Widget* child : stack_->get_children())
        if (auto* panel = dynamic_cast<InviteStepPanel*>(child)) panel->sync();
}

void InviteRegistrationPage::clearContent() {
    // Managed: taken out, the old view goes with its widgets.
    if (content_) remove(*content_);
    content_ = nullptr;
    back_ = nullptr;
    progressSlot_ = nullptr;
    progress_ = nullptr;
    brandSlot_ = nullptr;
    stack_ = nullptr;
    stackSteps_.clear();
}

void InviteRegistrationPage::showView(Gtk::Widget& view) {
    clearContent();
    attachView(view);
}

void InviteRegistrationPage::attachView(Gtk::Widget& view) {
    content_ = &view;
    pack_start(view, Gtk::PACK_EXPAND_WIDGET);
    view.show_all();
}

void InviteRegistrationPage::render() {
    const InviteRegistrationController& c = *controller_;
    view_ = chooseInviteRegistrationView({c.loading(), c.signingIn(), c.success(), c.lookupFailed(), c.accountExists(),
                                          invite(), c.deadStatus()});
    if (built_ == view_ && view_ == InviteRegistrationView::steps) {
        syncChrome(controller_->onboarding());
        syncPanels();
        return;
    }
    built_ = view_;
    auto goToLogin = [c = controller_] { c->goToLogin(); };
    switch (view_) {
        case InviteRegistrationView::loading: {
            auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 24);
            auto* bar = invitePageLabel("Accept Invitation", "text-title-large");
            bar->set_halign(Gtk::ALIGN_START);
            bar->set_margin_start(16);
            bar->set_margin_top(12);
            box->pack_start(*bar, Gtk::PACK_SHRINK);
            auto* spinner = Gtk::make_managed<Gtk::Spinner>();
            spinner->set_size_request(32, 32);
            spinner->start();
            spinner->set_valign(Gtk::ALIGN_CENTER);
            a11y::setName(*spinner, "Loading");
            box->pack_start(*spinner, Gtk::PACK_EXPAND_WIDGET);
            showView(*box);
            return;
        }
        case InviteRegistrationView::signingIn: {
            auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
            box->set_valign(Gtk::ALIGN_CENTER);
            auto* spinner = Gtk::make_managed<Gtk::Spinner>();
            spinner->start();
            box->pack_start(*spinner, Gtk::PACK_SHRINK);
            box->pack_start(*invitePageLabel("Account created. Signing you in.", "text-title-large"), Gtk::PACK_SHRINK);
            box->pack_start(*invitePageLabel(inviteSigningInMessage(invite()), "text-body-medium"), Gtk::PACK_SHRINK);
            showView(*box);
            return;
        }
        case InviteRegistrationView::success: {
            AuthLinkErrorView::Params p;
            if (!c.membershipCreated()) {
                p.icon = "error";
                p.iconColor = kInviteWarningColor;
                p.title = "Account created";
                p.message = inviteJoinFailedMessage(c.serverMessage());
                p.primaryLabel = "Go to sign in";
                p.primaryIcon = "login";
                p.primaryAction = goToLogin;
            } else {
                p.icon = "check_circle";
                p.iconColor = kInviteSuccessColor;
                p.title = "Account Created!";
                p.message = inviteSuccessMessage(invite(), c.rememberedSocialProvider());
                if (c.postSignupStaged()) {
                    p.primaryLabel = "Sign in";
                    p.primaryIcon = "login";
                    p.primaryAction = goToLogin;
                } else {
                    p.primaryLabel = inviteSuccessCtaLabel(invite());
                    p.primaryIcon = inviteLandsInSpace(invite()) ? "arrow_forward" : "login";
                    p.primaryAction = [ctl = controller_] { ctl->goToPostAcceptDestination(); };
                }
            }
            showView(*Gtk::make_managed<AuthLinkErrorView>(std::move(p)));
            return;
        }
        case InviteRegistrationView::lookupFailed: {
            AuthLinkErrorView::Params p;
            p.barTitle = "Invitation";
            p.icon = "wifi_off";
            p.title = "We couldn't load this invitation";
            p.message =
                "We could not reach the server. Your invitation link is still good, so check your connection and "
                "try again.";
            p.primaryLabel = "Retry";
            p.primaryIcon = "refresh";
            p.primaryAction = [c = controller_] { c->retryLoadInviteDetails().ignore(); };
            p.secondaryLabel = "Go to sign in";
            p.secondaryAction = goToLogin;
            showView(*Gtk::make_managed<AuthLinkErrorView>(std::move(p)));
            return;
        }
        case InviteRegistrationView::existingAccount: {
            AuthLinkErrorView::Params p;
            p.barTitle = "Invitation";
            p.icon = "account_circle";
            p.iconColor = "@theme_selected_bg_color";
            p.title = "You already have an account";
            p.message =
                "You already have a Quorvane account with this email. Sign in and accept this invitation from your "
                "Invites list.";
            p.primaryLabel = "Sign in to accept";
            p.primaryIcon = "login";
            p.primaryAction = [c = controller_] { c->goToSignInToAccept(); };
            showView(*Gtk::make_managed<AuthLinkErrorView>(std::move(p)));
            return;
        }
        case InviteRegistrationView::error: {
            const InviteErrorViewCopy copy = inviteErrorViewCopy(invite(), c.deadStatus(), c.stepError());
            AuthLinkErrorView::Params p;
            p.barTitle = "Invitation";
            p.icon = inviteErrorIconName(copy.icon);
            p.iconColor = copy.tone == InviteErrorTone::success ? kInviteSuccessColor : kInviteWarningColor;
            p.title = copy.title;
            p.message = copy.message;
            p.primaryLabel = "Go to sign in";
            p.primaryIcon = "login";
            p.primaryAction = goToLogin;
            showView(*Gtk::make_managed<AuthLinkErrorView>(std::move(p)));
            return;
        }
        case InviteRegistrationView::steps: buildSteps(); return;
    }
}

void InviteRegistrationPage::buildSteps() {
    clearContent();
    auto* scaffold = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    scaffold->set_name("inviteRegistration.scaffold");
    auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
    bar->set_size_request(-1, 48);
    back_ = Gtk::make_managed<Gtk::Button>();
    back_->set_name("inviteOnboarding.back");
    back_->set_relief(Gtk::RELIEF_NONE);
    back_->add(*Gtk::make_managed<MIcon>("arrow_back", 24));
    back_->set_tooltip_text("Back");
    a11y::setName(*back_, "Back");
    back_->signal_clicked().connect([c = controller_] {
        if (!c->submitting()) c->goBack();
    });
    bar->pack_start(*back_, Gtk::PACK_SHRINK);
    scaffold->pack_start(*bar, Gtk::PACK_SHRINK);
    progressSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    scaffold->pack_start(*progressSlot_, Gtk::PACK_SHRINK);

    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
    auto* brand = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    brand->set_name("inviteOnboarding.brandPanel");
    brand->set_hexpand(true);
    brand->set_no_show_all(true);
    auto* brandContent = Gtk::make_managed<InviteBrandPanel>(invite());
    brand->pack_start(*brandContent, Gtk::PACK_EXPAND_WIDGET);
    brandContent->show_all();
    brandSlot_ = brand;
    body->pack_start(*brand, Gtk::PACK_EXPAND_WIDGET);
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_name("inviteRegistration.scrollView");
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroll->set_hexpand(true);
    stack_ = Gtk::make_managed<Gtk::Stack>();
    stack_->set_name("inviteOnboarding.pages");
    stack_->set_transition_duration(kInviteTransitionMs);
    stack_->set_hhomogeneous(false);
    stack_->set_vhomogeneous(false);
    stack_->set_halign(Gtk::ALIGN_CENTER);
    stack_->set_size_request(kInvitePanelWidth, -1);
    scroll->add(*stack_);
    body->pack_start(*scroll, Gtk::PACK_EXPAND_WIDGET);
    scaffold->pack_start(*body, Gtk::PACK_EXPAND_WIDGET);
    attachView(*scaffold);
    const InviteOnboardingState s = controller_->onboarding();
    updateSteps(nullptr, s);
    applyWidth(get_allocated_width());
}

void InviteRegistrationPage::updateSteps(const InviteOnboardingState* before, const InviteOnboardingState& now) {
    if (!stack_ || now.steps.empty()) return;
    const bool listChanged = now.steps != stackSteps_;
    if (listChanged) {
        for (Gtk::Widget* child : stack_->get_children()) stack_->remove(*child);
        for (InviteOnboardingStep step : now.steps) {
            InviteStepPanel* page = buildPanel(step);
            stack_->add(*page, std::string(step.name()));
            page->show_all();
            page->setWide(wide_);
        }
        stackSteps_ = now.steps;
    }
    const std::string target(now.step().name());
    // A step added or taken away around the one on screen is no movement.
    const bool sameStepKept = before && before->steps != now.steps &&
                              before->index >= 0 && static_cast<std::size_t>(before->index) < before->steps.size() &&
                              before->step() == now.step();
    const bool animate = before && !sameStepKept && animationsEnabled();
    stack_->set_visible_child(target, animate ? (before->index < now.index ? Gtk::STACK_TRANSITION_TYPE_SLIDE_LEFT
                                                                           : Gtk::STACK_TRANSITION_TYPE_SLIDE_RIGHT)
                                              : Gtk::STACK_TRANSITION_TYPE_NONE);
    if (before && !sameStepKept && before->index != now.index)
        controller_->announce(inviteStepAnnouncement(now.index, static_cast<int>(now.steps.size()), now.step(), invite()));
    syncChrome(now);
    syncPanels();
    // The step's first field takes the focus when the step shows.
    if (!before || before->index != now.index || listChanged)
        if (InviteStepPanel* panel = currentPanel())
            if (Gtk::Widget* first = panel->firstField(); first && first->get_mapped()) first->grab_focus();
}

void InviteRegistrationPage::syncChrome(const InviteOnboardingState& s) {
    if (!back_ || !progressSlot_) return;
    const bool later = s.index > 0;
    back_->set_visible(later);
    back_->set_sensitive(!controller_->submitting());
    for (Gtk::Widget* child : progressSlot_->get_children()) progressSlot_->remove(*child);
    progress_ = nullptr;
    if (later) {
        progress_ = Gtk::make_managed<OnboardingProgressBar>(s.index + 1, static_cast<int>(s.steps.size()));
        progress_->set_name("inviteOnboarding.progress");
        progressSlot_->pack_start(*progress_, Gtk::PACK_SHRINK);
        progress_->show();
    }
}

void InviteRegistrationPage::applyWidth(int width) {
    wide_ = width >= kWideWidth;
    if (!brandSlot_) return;
    if (brandSlot_->get_visible() != wide_) brandSlot_->set_visible(wide_);
    // Wide, the panel sits in the middle; narrow, at the top.
    if (stack_) stack_->set_valign(wide_ ? Gtk::ALIGN_CENTER : Gtk::ALIGN_START);
    if (stack_)
        for (Gtk::Widget* child : stack_->get_children())
            if (auto* panel = dynamic_cast<InviteStepPanel*>(child)) panel->setWide(wide_);
}

bool InviteRegistrationPage::animationsEnabled() {
    Glib::RefPtr<Gtk::Settings> settings = Gtk::Settings::get_default();
    return settings && settings->property_gtk_enable_animations().get_value();
}

void InviteRegistrationPage::on_map() {
    Gtk::Box::on_map();
    if (popScope_.isActive()) return;
    platform::Router* router = platform::routerOf(*this);
    const platform::RouterState* state = platform::routeStateOf(*this);
    if (!router || !state) return;
    auto alive = lifetime_.token();
    popScope_ = router->backDispatcher().addPopScope(
        state->pageKey, [this, alive] { return !alive.alive() || backMayLeave(); },
        [this, alive] {
            if (alive.alive() && !controller_->submitting()) controller_->goBack();
        });
}

bool InviteRegistrationPage::backMayLeave() const {
    if (view_ != InviteRegistrationView::steps) return true;
    return controller_->onboarding().index <= 0;
}

void InviteRegistrationPage::openTermsOfService() { openLegalPage(termsOfServiceUrl()); }

void InviteRegistrationPage::openPrivacyPolicy() { openLegalPage(privacyPolicyUrl()); }

namespace {

platform::Future<void> openInviteLegalPage(ExternalUrlLauncher launcher, std::string url,
                                           std::function<void(const std::string&)> onFailure) {
    bool opened = false;
    try {
        if (launcher.launch) {
            auto launching = launcher.launch(url);
            opened = co_await std::move(launching);
        }
    } catch (...) {
        opened = false;
    }
    if (!opened) onFailure(url);
}

}  // namespace

void InviteRegistrationPage::openLegalPage(const std::string& url) {
    auto alive = lifetime_.token();
    ExternalUrlLauncher launcher;
    if (!platform::bestEffort("legal page launcher",
                              [&] { launcher = platform::read(container_, externalUrlLauncherProvider); }))
        launcher = externalUrlLauncherFor(*this);
    openInviteLegalPage(std::move(launcher), url, [this, alive](const std::string& failed) {
        if (!alive.alive()) return;
        if (platform::SnackbarHost* host = platform::SnackbarHost::of(*this)) {
            platform::SnackbarOptions options;
            options.message = "Could not open " + failed;
            host->showSnackbar(std::move(options));
        }
    }).ignore();
}

Gtk::Widget* buildInviteRegistrationPage(platform::RouteContext& ctx, const platform::RouterState& s) {
    return Gtk::make_managed<InviteRegistrationPage>(ctx.container(), &ctx.router(),
                                                     s.pathParameter("inviteId").value_or(""));
}

}  // namespace quorvane
