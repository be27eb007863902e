#include "app/views/registration/application_wizard/application_wizard_page.h"

#include <gdkmm/frameclock.h>
#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>
#include <cmath>

#include "app/api/vexo_instance.h"
#include "app/core/errors/snack_bar_messenger.h"
#include "app/repositories/invite/share_referral.h"
#include "app/services/waitlist/waitlist_service.h"
#include "app/utils/input_validators.h"
#include "app/utils/unicode_text.h"
#include "app/views/auth/login/apply_hand_off.h"
#include "app/views/auth/login/login_hooks.h"
#include "app/views/auth/login/login_modal_dialog.h"
#include "app/views/registration/application_wizard/wizard_auto_fill.h"
#include "app/views/registration/application_wizard/wizard_form_controllers.h"
#include "app/views/registration/application_wizard/wizard_helpers.h"
#include "app/views/registration/application_wizard/wizard_steps.h"
#include "app/views/registration/providers/application_controller.h"
#include "app/views/shared/npi/npi_links.h"
#include "app/views/shared/widgets/c_button.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_page_width.h"
#include "app/widgets/shared/page_bar.h"
#include "app/widgets/shared/widget_snack_bar_context.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/route.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/frame_callbacks.h"
#include "platform/ui/overlay_host.h"

namespace quorvane {

namespace {

constexpr auto kPagerDuration = 300;  // ms
constexpr gint64 kMarkerMicros = 300 * 1000;

double easeInOut(double t) { return t < 0.5 ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2) / 2; }

std::string lowerAscii(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string stepTitle(const std::string& name, std::optional<ProfileType> type) {
    if (name == "professional")
        return type == ProfileType::dentalStudent ? "Professional Profile & Education" : "Professional Profile";
    if (name == "interests") return "Interests & Specialties";
    if (name == "education") return "Education";
    if (name == "practice") return "Practice Information";
    if (name == "review") return "Review";
    return {};
}

std::vector<std::string> stepNamesFor(std::optional<ProfileType> type) {
    if (type == ProfileType::dentalStudent) return {"professional", "interests", "review"};
    if (type == ProfileType::dentalResident) return {"professional", "education", "review"};
    return {"professional", "education", "practice", "review"};
}

// The practice step while its own part is not there: its title only.
class WizardEmptyStep : public WizardStepView {
public:
    WizardEmptyStep() { set_border_width(16); }
    void update(const ApplicationState&) override {}
};

}  // namespace

std::vector<std::string> wizardStepTitles(std::optional<ProfileType> type) {
    std::vector<std::string> out;
    for (const auto& n : stepNamesFor(type)) out.push_back(stepTitle(n, type));
    return out;
}

// ---- Progress header

WizardProgressHeader::WizardProgressHeader() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6) {
    get_style_context()->add_class("wizard-progress-header");
    a11y::setKey(*this, "applicationWizard.progressHeader");
    markers_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    markers_->set_halign(Gtk::ALIGN_CENTER);
    pack_start(*markers_, Gtk::PACK_SHRINK);
    title_ = wizardText("", "wizard-step-title");
    title_->set_xalign(0.5F);
    stepLine_ = wizardText("", "wizard-muted");
    stepLine_->set_xalign(0.5F);
    pack_start(*title_, Gtk::PACK_SHRINK);
    pack_start(*stepLine_, Gtk::PACK_SHRINK);
}

void WizardProgressHeader::update(int step, int count, const std::string& title) {
    title_->set_text(title);
    const std::string line = "Step " + std::to_string(step + 1) + " of " + std::to_string(count);
    stepLine_->set_text(line);
    a11y::setName(*this, line);
    if (static_cast<int>(marks_.size()) != count) {
        for (Gtk::Widget* m : marks_) {
            markers_->remove(*m);
            delete m;
        }
        marks_.clear();
        drawn_.assign(static_cast<std::size_t>(count), kOtherWidth);
        for (int i = 0; i < count; ++i) {
            auto* m = Gtk::make_managed<Gtk::Box>();
            m->get_style_context()->add_class("wizard-marker");
            m->set_size_request(kOtherWidth, 12);
            markers_->pack_start(*m, Gtk::PACK_SHRINK);
            marks_.push_back(m);
        }
        markers_->show_all();
    }
    std::vector<int> target;
    for (int i = 0; i < count; ++i) {
        target.push_back(i == step ? kCurrentWidth : kOtherWidth);
        auto sc = marks_[static_cast<std::size_t>(i)]->get_style_context();
        if (i <= step)
            sc->add_class("reached");
        else
            sc->remove_class("reached");
    }
    if (target == to_) return;
    from_ = drawn_;
    to_ = target;
    startedAt_ = -1;
    if (!tick_)
        tick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) { return onTick(clock); });
}

bool WizardProgressHeader::onTick(const Glib::RefPtr<Gdk::FrameClock>& clock) {
    const gint64 now = clock->get_frame_time();
    if (startedAt_ < 0) startedAt_ = now;
    const double t = std::clamp(static_cast<double>(now - startedAt_) / kMarkerMicros, 0.0, 1.0);
    for (std::size_t i = 0; i < marks_.size() && i < to_.size(); ++i) {
        drawn_[i] = from_[i] + (to_[i] - from_[i]) * easeInOut(t);
        marks_[i]->set_size_request(static_cast<int>(std::lround(drawn_[i])), 12);
    }
    if (t < 1.0) return true;
    tick_ = 0;
    return false;
}

std::vector<int> WizardProgressHeader::targetWidths() const { return to_; }

std::vector<int> WizardProgressHeader::drawnWidths() const {
    std::vector<int> out;
    for (Gtk::Widget* m : marks_) out.push_back(m->get_allocated_width());
    return out;
}

// ---- Footer

WizardFooter::WizardFooter(Actions actions) : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8), actions_(std::move(actions)) {
    a11y::setKey(*this, "applicationWizard.footer");
    get_style_context()->add_class("wizard-footer");
    signIn_ = Gtk::make_managed<Gtk::Button>("Already have an account? Sign in");
    signIn_->set_relief(Gtk::RELIEF_NONE);
    a11y::setKey(*signIn_, "applicationWizard.signIn");
    signIn_->signal_clicked().connect([this] {
        if (actions_.leave) actions_.leave();
    });
    previous_ = Gtk::make_managed<CButton>("Previous", [this] {
        if (actions_.previous) actions_.previous();
    }, CButton::Type::outlined, "applicationWizard.previous");
    previous_->setHeight(44);
    previous_->set_no_show_all(true);
    primary_ = Gtk::make_managed<CButton>("Next", [this] {
        if (last_) {
            if (actions_.submit) actions_.submit();
        } else if (actions_.next) {
            actions_.next();
        }
    }, CButton::Type::filled, "applicationWizard.next");
    primary_->setHeight(44);
    for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{signIn_, previous_, primary_}) {
        w->set_hexpand(false);
        w->set_valign(Gtk::ALIGN_CENTER);
    }
    pack_start(*signIn_, Gtk::PACK_SHRINK);
    pack_start(*previous_, Gtk::PACK_SHRINK);
    pack_end(*primary_, Gtk::PACK_SHRINK);
    show_all();
}

void WizardFooter::update(int step, int count, bool submitting, bool termsAccepted) {
    signIn_->set_visible(step == 0);
    previous_->set_visible(step > 0);
    last_ = step >= count - 1;
    primary_->setLabel(last_ ? "Submit application" : "Next");
    primary_->set_name(last_ ? "applicationWizard.submit" : "applicationWizard.next");
    a11y::setKey(*primary_, last_ ? "applicationWizard.submit" : "applicationWizard.next");
    a11y::setName(*primary_, last_ ? "Submit application" : "Next");
    primary_->setLoading(last_ && submitting);
    primary_->setEnabled(!last_ || (!submitting && termsAccepted));
}

// ---- Received dialog

void ApplicationReceivedDialog::show(Gtk::Widget& context, const std::string& email, std::function<void()> onOk) {
    platform::OverlayHost* host = platform::OverlayHost::nearest(context);
    if (!host) {
        if (onOk) onOk();
        return;
    }
    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    body->set_name("applicationWizard.receivedDialog");
    auto* icon = Gtk::make_managed<MIcon>("check_circle", 48);
    icon->get_style_context()->add_class("wizard-success");
    body->pack_start(*icon, Gtk::PACK_SHRINK);
    auto* title = wizardText("Application received", "wizard-step-title");
    title->set_xalign(0.5F);
    body->pack_start(*title, Gtk::PACK_SHRINK);
    auto* message = wizardText(applicationReceivedMessage(email));
    message->set_max_width_chars(48);
    a11y::setKey(*message, "applicationWizard.receivedMessage");
    body->pack_start(*message, Gtk::PACK_SHRINK);
    auto* ok = Gtk::make_managed<Gtk::Button>("OK");
    a11y::setKey(*ok, "applicationWizard.receivedOk");
    ok->set_halign(Gtk::ALIGN_END);
    body->pack_start(*ok, Gtk::PACK_SHRINK);
    body->show_all();
    Gtk::Widget& framed = platform::detail::frameContent(*body, "", false);
    AtkObject* accessible = gtk_widget_get_accessible(GTK_WIDGET(framed.gobj()));
    atk_object_set_name(accessible, "Application received");
    platform::LayerOptions options;
    options.dismissOnScrimClick = false;
    options.mayDismiss = [] { return false; };
    auto closer = std::make_shared<std::function<void()>>(host->pushLayer(framed, std::move(options)));
    ok->signal_clicked().connect([closer, onOk] {
        if (auto close = std::move(*closer)) close();
        if (onOk) onOk();
    });
    ok->grab_focus();
}

// ---- Page

ApplicationWizardPage::ApplicationWizardPage(platform::ProviderContainer& container, Inputs inputs)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container), inputs_(std::move(inputs)) {
    a11y::setKey(*this, "applicationWizard.scaffold");
    controllers_ = std::make_unique<WizardFormControllers>();
    controller_ = platform::notifier(container_, applicationControllerProvider);
    WizardAutoFill::Options fill;
    fill.container = &container_;
    fill.controllers = controllers_.get();
    auto alive = lifetime_.token();
    fill.isMounted = [alive] { return alive.alive(); };
    fill.currentContext = [this, alive]() -> Gtk::Widget* { return alive.alive() ? this : nullptr; };
    fill.onBasicInfoChanged = lifetime_.guard([this] { updateBasicInfo(); });
    fill.onPracticeInfoChanged = lifetime_.guard([this] { updatePracticeInfo(); });
    autoFill_ = std::make_unique<WizardAutoFill>(std::move(fill));
    waitlist_ = std::make_shared<WaitlistService>(platform::read(container_, apiConfigProvider).apiBaseUrl);

    ctx_.container = &container_;
    ctx_.controller = controller_;
    ctx_.controllers = controllers_.get();
    ctx_.autoFill = autoFill_.get();
    ctx_.routeProfileType = inputs_.profileType ? profileTypeFromRoute(*inputs_.profileType) : std::nullopt;
    ctx_.showTerms = !inputs_.termsAccepted;
    ctx_.currentYear = wizardCurrentYear();
    ctx_.showLoginModal = lifetime_.guard([this] { showLoginModal(); });
    ctx_.updateBasicInfo = lifetime_.guard([this] { updateBasicInfo(); });
    ctx_.updatePracticeInfo = lifetime_.guard([this] { updatePracticeInfo(); });
    ctx_.onSecondaryEmailChanged = lifetime_.guard([this](const std::string& t) { onSecondaryEmailChanged(t); });
    ctx_.openLink = lifetime_.guard([this](const std::string& which) { openLink(which); });

    WizardFormControllers& f = *controllers_;
    for (const auto& field : {f.emailController, f.secondaryEmailController, f.firstNameController,
                              f.lastNameController, f.preferredFirstNameController, f.phoneController})
        f.listen(field, [this] { updateBasicInfo(); });
    f.listen(f.npiController, [this] { updateProfessionalProfile(); });
    for (const auto& field : {f.practiceNameController, f.practiceLocationController, f.yearsInPracticeController})
        f.listen(field, [this] { updatePracticeInfo(); });

    // The bar, the progress line, the header, the pager and the footer.
    PageBar::Leading leading;
    leading.icon = [] { return std::string("arrow_back"); };
    leading.tooltip = [this] {
        return controller_->state().currentStep == 0 ? std::string("Back to sign in") : std::string("Previous step");
    };
    leading.visible = [] { return true; };
    leading.onPressed = lifetime_.guard([this] {
        if (controller_->state().currentStep == 0)
            leaveWizard();
        else
            previousStep();
    });
    bar_ = Gtk::make_managed<PageBar>("Application", std::move(leading));
    a11y::setKey(*bar_->leadingButton(), "applicationWizard.back");
    pack_start(*bar_, Gtk::PACK_SHRINK);
    progress_.get_style_context()->add_class("wizard-progress");
    a11y::setName(progress_, "Application progress");
    pack_start(progress_, Gtk::PACK_SHRINK);

    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    column->set_halign(Gtk::ALIGN_FILL);
    column->get_style_context()->add_class("wizard-column");
    header_ = Gtk::make_managed<WizardProgressHeader>();
    column->pack_start(*header_, Gtk::PACK_SHRINK);
    stack_.set_transition_duration(kPagerDuration);
    stack_.set_hhomogeneous(false);
    stack_.set_vhomogeneous(false);
    stack_.set_interpolate_size(false);
    column->pack_start(stack_, Gtk::PACK_SHRINK);
    // At most 600 wide, centred; the full width when narrower.
    auto* width = Gtk::make_managed<MPageWidth>(600, column);
    width->set_valign(Gtk::ALIGN_START);
    scroller->add(*width);
    pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);

    footer_ = Gtk::make_managed<WizardFooter>(WizardFooter::Actions{
        lifetime_.guard([this] { previousStep(); }), lifetime_.guard([this] { nextStep(); }),
        lifetime_.guard([this] { leaveWizard(); }),
        lifetime_.guard([this] { controller_->submitApplication().ignore(); })});
    pack_start(*footer_, Gtk::PACK_SHRINK);

    subscription_ = platform::listen(container_, applicationControllerProvider,
                                     [this](const ApplicationState* previous, const ApplicationState& next) {
                                         onState(previous, next);
                                     });
    refresh(controller_->state());
    show_all();
    platform::addPostFrameCallback(lifetime_.guard([this] { start(); }));
}

ApplicationWizardPage::~ApplicationWizardPage() {
    lifetime_.end();
    subscription_.close();
    popScope_.close();
    secondaryTimer_.cancel();
    // The state outlives the page; the next visit starts empty.
    std::weak_ptr<ApplicationController> controller = controller_;
    platform::EventLoop::current().post([controller] {
        if (auto c = controller.lock()) c->resetIfMounted();
    });
}

void ApplicationWizardPage::start() {
    if (draftStore_ == nullptr) draftStore_ = platform::read(container_, wizardDraftStoreProvider);
    // The store of this build keeps nothing, so there is nothing to restore.
    draftStore_->load();
    if (ctx_.routeProfileType) controller_->updateBasicInfo({.profileType = *ctx_.routeProfileType});
    if (inputs_.termsAccepted) controller_->updateBasicInfo({.termsAccepted = true});
    if (inputs_.email && !inputs_.email->empty()) {
        WizardFormControllers::setText(controllers_->emailController, *inputs_.email);
        controller_->updateBasicInfo({.email = *inputs_.email});
        controller_->checkEmailAvailability().ignore();
    }
    // The code of the link that opened the wizard is kept for the
    // application and reported, whatever becomes of this page.
    onApplyOpened(container_, inputs_.referralCode).ignore();
}

void ApplicationWizardPage::on_map() {
    Gtk::Box::on_map();
    if (popScope_.isActive()) return;
    platform::Router* router = platform::routerOf(*this);
    const platform::RouterState* state = platform::routeStateOf(*this);
    if (!router || !state) return;
    auto alive = lifetime_.token();
    popScope_ = router->backDispatcher().addPopScope(
        state->pageKey, [this, alive] { return !alive.alive() || leaving_ || mayPopAtOnce(); },
        [this, alive] {
            if (!alive.alive()) return;
            if (controller_->state().currentStep == 0)
                leaveWizard();
            else
                previousStep();
        });
}

bool ApplicationWizardPage::mayPopAtOnce() const {
    const ApplicationState& s = controller_->state();
    return s.currentStep == 0 && !draftOf(s).hasInput();
}

std::vector<std::string> ApplicationWizardPage::stepNames(const ApplicationState& state) const {
    return stepNamesFor(state.profileType);
}

int ApplicationWizardPage::stepCount() const { return static_cast<int>(stepNames(controller_->state()).size()); }

WizardStepView* ApplicationWizardPage::step(const std::string& name) const {
    auto it = steps_.find(name);
    return it == steps_.end() ? nullptr : it->second;
}

std::string ApplicationWizardPage::shownStep() const { return shown_; }

WizardStepView* ApplicationWizardPage::ensureStep(const std::string& name) {
    if (auto* existing = step(name)) return existing;
    WizardStepView* view = nullptr;
    if (name == "professional") view = Gtk::make_managed<WizardProfessionalStep>(ctx_);
    if (name == "education") view = Gtk::make_managed<WizardEducationStep>(ctx_);
    if (name == "interests") view = Gtk::make_managed<WizardInterestsStep>(ctx_);
    if (name == "review") view = Gtk::make_managed<WizardReviewStep>(ctx_);
    if (name == "practice") {
        const WizardStepSlots slots = platform::read(container_, wizardStepSlotsProvider);
        if (slots.practiceInfoStep) view = slots.practiceInfoStep(ctx_);
        if (!view) view = Gtk::make_managed<WizardEmptyStep>();
    }
    a11y::setKey(*view, "applicationWizard.step." + name);
    view->show_all();
    stack_.add(*view, name);
    steps_[name] = view;
    return view;
}

void ApplicationWizardPage::refresh(const ApplicationState& state) {
    const std::vector<std::string> names = stepNames(state);
    const int count = static_cast<int>(names.size());
    const int at = std::clamp(state.currentStep, 0, count - 1);
    const std::string name = names[static_cast<std::size_t>(at)];
    const std::string title = stepTitle(name, state.profileType);
    // Only what changed is touched: typing changes none of these.
    const std::string frame = std::to_string(at) + "/" + std::to_string(count) + "/" + title + "/" +
                              (state.isSubmitting ? "s" : "-") + (state.termsAccepted ? "t" : "-");
    if (frame != frameShown_) {
        const bool stepMoved = frameShown_.empty() || at != stepShown_ || count != countShown_;
        frameShown_ = frame;
        stepShown_ = at;
        countShown_ = count;
        header_->update(at, count, title);
        progress_.set_fraction(static_cast<double>(at + 1) / count);
        footer_->update(at, count, state.isSubmitting, state.termsAccepted);
        if (stepMoved) bar_->refresh();
    }
    // The step on screen follows every change; the others catch up when shown.
    WizardStepView* current = nullptr;
    for (const auto& n : names) {
        WizardStepView* view = ensureStep(n);
        if (n == name) current = view;
    }
    current->update(state);
    if (name != shown_) {
        const auto oldAt = std::find(names.begin(), names.end(), shown_);
        const bool forward = oldAt == names.end() || (oldAt - names.begin()) < at;
        stack_.set_visible_child(name, shown_.empty() ? Gtk::STACK_TRANSITION_TYPE_NONE
                                                      : (forward ? Gtk::STACK_TRANSITION_TYPE_SLIDE_LEFT
                                                                 : Gtk::STACK_TRANSITION_TYPE_SLIDE_RIGHT));
        shown_ = name;
    }
}

void ApplicationWizardPage::onState(const ApplicationState* previous, const ApplicationState& next) {
    // While the registry fill runs it owns the fields, and pushes them once
    // at its end: the state it changes meanwhile would put back the old text.
    if (!autoFill_->isAutoPopulating()) controllers_->syncFromState(next);
    if (previous) {
        const ApplicationState before = *previous;
        autoFill_->onNpiStateChanged(before, next).ignore();
    }
    saveDraft(next);
    if (next.applicationSubmitted && !(previous && previous->applicationSubmitted)) showApplicationSuccessDialog();
    refresh(next);
}

void ApplicationWizardPage::updateBasicInfo() {
    if (autoFill_ && autoFill_->isAutoPopulating()) return;
    const WizardFormControllers& f = *controllers_;
    auto t = [](const Glib::RefPtr<Gtk::EntryBuffer>& b) { return text::trim(WizardFormControllers::text(b)); };
    ApplicationController::BasicInfo info;
    info.email = t(f.emailController);
    info.secondaryEmail = t(f.secondaryEmailController);
    info.firstName = t(f.firstNameController);
    info.lastName = t(f.lastNameController);
    info.preferredFirstName = t(f.preferredFirstNameController);
    info.phone = t(f.phoneController);
    controller_->updateBasicInfo(info);
}

void ApplicationWizardPage::updateProfessionalProfile() {
    ApplicationController::ProfessionalProfile p;
    p.npiNumber = WizardFormControllers::text(controllers_->npiController);
    controller_->updateProfessionalProfile(p);
    controller_->validateNPIDebounced();
}

void ApplicationWizardPage::updatePracticeInfo() {
    ApplicationController::PracticeInfo p;
    p.practiceName = WizardFormControllers::text(controllers_->practiceNameController);
    p.practiceLocation = WizardFormControllers::text(controllers_->practiceLocationController);
    p.yearsInPractice = WizardFormControllers::text(controllers_->yearsInPracticeController);
    controller_->updatePracticeInfo(p);
}

void ApplicationWizardPage::onSecondaryEmailChanged(const std::string& text) {
    secondaryTimer_.cancel();
    controller_->updateBasicInfo({.secondaryEmail = text});
    if (text::trim(text).empty()) {
        controller_->updateBasicInfo(
            {.secondaryEmailAvailable = true, .isCheckingSecondaryEmail = false, .secondaryEmailError = cleared<std::string>()});
        return;
    }
    controller_->updateBasicInfo({.isCheckingSecondaryEmail = false, .secondaryEmailError = cleared<std::string>()});
    secondaryTimer_ = platform::EventLoop::current().postDelayed(ApplicationController::kDebounce,
                                                                 lifetime_.guard([this] { checkSecondaryEmail(); }));
}

void ApplicationWizardPage::checkSecondaryEmail() {
    const std::string value = text::trim(WizardFormControllers::text(controllers_->secondaryEmailController));
    auto settle = [this](bool available, std::optional<std::string> error) {
        ApplicationController::BasicInfo info;
        info.secondaryEmailAvailable = available;
        info.isCheckingSecondaryEmail = false;
        info.secondaryEmailError = error ? ApplicationState::Clearable<std::string>(std::in_place, *error) : cleared<std::string>();
        controller_->updateBasicInfo(info);
    };
    if (value.empty()) return settle(true, std::nullopt);
    if (auto problem = InputValidators::emailValidator(value)) return settle(false, problem);
    if (lowerAscii(value) == lowerAscii(text::trim(controller_->state().email)))
        return settle(false, std::string("Personal email must be different from your .edu email"));
    controller_->updateBasicInfo({.isCheckingSecondaryEmail = true, .secondaryEmailError = cleared<std::string>()});
    auto asked = waitlist_->checkEmailAvailability(value);
    auto alive = lifetime_.token();
    asked.onResult([this, alive, value, settle](const bool* available, std::exception_ptr) {
        if (!alive.alive()) return;
        // An answer for text that has changed since is dropped.
        if (text::trim(WizardFormControllers::text(controllers_->secondaryEmailController)) != value) return;
        if (!available) return settle(true, std::nullopt);
        settle(*available, *available ? std::nullopt : std::optional<std::string>("This email is already registered"));
    });
}

void ApplicationWizardPage::showLoginModal() {
    if (!get_mapped()) return;
    LoginModalDialog::show(*this, container_).ignore();
}

void ApplicationWizardPage::showValidationError() {
    std::string text = controller_->currentStepBlocker().value_or("");
    if (text.empty()) text = "Please complete all required fields";
    WidgetSnackBarContext where(*this);
    SnackBarMessenger::_showSemanticSnackBar(where, text, SnackBarColor::danger, std::nullopt);
}

void ApplicationWizardPage::nextStep() {
    if (!controller_->validateCurrentStep()) {
        showValidationError();
        return;
    }
    if (controller_->state().currentStep < stepCount() - 1) controller_->nextStep();
}

void ApplicationWizardPage::previousStep() {
    if (controller_->state().currentStep > 0) controller_->previousStep();
}

platform::Future<bool> ApplicationWizardPage::confirmLeave() {
    if (!draftOf(controller_->state()).hasInput()) return platform::makeReadyFuture(true);
    platform::DialogBuilder<bool> build = [](std::shared_ptr<platform::DialogHandle<bool>> handle) -> Gtk::Widget* {
        auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
        a11y::setKey(*body, "wizard.leaveDialog");
        body->pack_start(*wizardText("The answers you have entered will be discarded."), Gtk::PACK_SHRINK);
        auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        buttons->set_halign(Gtk::ALIGN_END);
        auto* keep = Gtk::make_managed<Gtk::Button>("Keep editing");
        a11y::setKey(*keep, "wizard.leaveKeep");
        auto* leave = Gtk::make_managed<Gtk::Button>("Leave");
        a11y::setKey(*leave, "wizard.leaveConfirm");
        leave->get_style_context()->add_class("wizard-leave");
        std::weak_ptr<platform::DialogHandle<bool>> weak = handle;
        keep->signal_clicked().connect([weak] {
            if (auto h = weak.lock()) h->close(false);
        });
        leave->signal_clicked().connect([weak] {
            if (auto h = weak.lock()) h->close(true);
        });
        buttons->pack_start(*keep, Gtk::PACK_SHRINK);
        buttons->pack_start(*leave, Gtk::PACK_SHRINK);
        body->pack_start(*buttons, Gtk::PACK_SHRINK);
        body->show_all();
        Glib::signal_idle().connect_once([keep] { keep->grab_focus(); });
        return body;
    };
    return platform::showDialog<bool>(*this, std::move(build), {"Leave your application?", ""})
        .then([](const std::optional<bool>& answer) { return answer.value_or(false); });
}

void ApplicationWizardPage::leaveWizard() {
    if (dialogOpen_) return;
    dialogOpen_ = true;
    auto asked = confirmLeave();
    auto alive = lifetime_.token();
    asked.onResult([this, alive](const bool* yes, std::exception_ptr) {
        if (!alive.alive()) return;
        dialogOpen_ = false;
        if (!yes || !*yes) return;
        if (!draftStore_) draftStore_ = platform::read(container_, wizardDraftStoreProvider);
        draftStore_->clear();
        exitToSignIn();
    });
}

void ApplicationWizardPage::exitToSignIn() {
    leaving_ = true;
    platform::Router* router = platform::routerOf(*this);
    if (!router) return;
    if (router->canPop())
        router->pop();
    else
        router->go("/login");
}

WizardDraft ApplicationWizardPage::draftOf(const ApplicationState& state) const {
    WizardDraft draft = WizardDraft::fromState(state);
    // An e-mail only handed over by the login page is no input of its own.
    if (inputs_.email && text::trim(*inputs_.email) == draft.email) return draft.withoutEmail();
    return draft;
}

void ApplicationWizardPage::saveDraft(const ApplicationState& state) {
    if (!draftStore_) draftStore_ = platform::read(container_, wizardDraftStoreProvider);
    if (state.applicationSubmitted) {
        draftStore_->clear();
        return;
    }
    WizardDraft draft = draftOf(state);
    if (!draft.hasInput() || (lastDraft_ && *lastDraft_ == draft)) return;
    lastDraft_ = draft;
    draftStore_->save(draft.encode());
}

void ApplicationWizardPage::showApplicationSuccessDialog() {
    platform::addPostFrameCallback(lifetime_.guard([this] {
        const std::string email = text::trim(WizardFormControllers::text(controllers_->emailController));
        auto alive = lifetime_.token();
        ApplicationReceivedDialog::show(*this, email, [this, alive] {
            if (!alive.alive()) return;
            leaving_ = true;
            if (platform::Router* router = platform::routerOf(*this)) router->go("/login");
        });
    }));
}

void ApplicationWizardPage::openLink(const std::string& which) {
    const std::string url = which == "terms" ? termsOfServiceUrl() : privacyPolicyUrl();
    // What the browser answers is not looked at.
    ExternalUrlLauncher launcher = externalUrlLauncherFor(*this);
    if (launcher.launch) launcher.launch(url).ignore();
}

Gtk::Widget* buildApplicationWizardPage(platform::RouteContext& ctx, const platform::RouterState& s) {
    ApplicationWizardPage::Inputs inputs;
    inputs.profileType = s.queryParameter("profileType");
    inputs.referralCode = s.queryParameter("r");
    // Consent and the e-mail come only from the login page's own hand-off;
    // a "termsAccepted" in the link is not the person's.
    if (const auto* handOff = std::any_cast<ApplyHandOff>(&s.extra)) {
        if (!handOff->email.empty()) inputs.email = handOff->email;
        inputs.termsAccepted = handOff->termsAccepted;
    } else if (const auto* email = std::any_cast<std::string>(&s.extra); email && !email->empty()) {
        inputs.email = *email;
    }
    return Gtk::make_managed<ApplicationWizardPage>(ctx.container(), std::move(inputs));
}

}  // namespace quorvane
