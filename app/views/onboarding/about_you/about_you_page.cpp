#include "app/views/onboarding/about_you/about_you_page.h"

#include <gdkmm/pixbuf.h>
#include <gtkmm/stylecontext.h>

#include <nlohmann/json.hpp>

#include "app/config/root/root_providers.h"
#include "app/config/theme/theme_provider.h"
#include "app/providers/user/user_lookups.h"
#include "app/services/product_events/product_events_client.h"
#include "app/services/product_events/product_events_providers.h"
#include "app/views/auth/widgets/login_brand_mark.h"
#include "app/views/onboarding/about_you/about_you_choices.h"
#include "app/views/onboarding/about_you/about_you_controller.h"
#include "app/views/onboarding/about_you/about_you_frame.h"
#include "app/views/onboarding/about_you/about_you_steps.h"
#include "app/views/onboarding/post_signup/post_signup_store.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_overlays.h"
#include "platform/async/best_effort.h"
#include "platform/prefs/preferences.h"
#include "platform/router/route.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/markdown/markdown_links.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

constexpr auto kChecklistStep = std::chrono::milliseconds(600);
constexpr auto kFrameFade = std::chrono::milliseconds(200);
constexpr int kWelcomeArtWidth = 240;
constexpr const char* kSaveError = "We couldn't save that. Try again, or skip this step.";

struct StepTexts {
    const char* key;
    const char* title;
    const char* subtitle;
};

StepTexts stepTexts(AboutYouStep step) {
    switch (step) {
        case AboutYouStep::role:
            return {"role", "What do you do?", "Pick all that fit. This sets up Quorvane for you."};
        case AboutYouStep::place:
            return {"place", "Where do you work and train?", "Your state sets your license and CE rules."};
        case AboutYouStep::people: return {"people", "People you may know", "Follow colleagues to fill your feed."};
        case AboutYouStep::goals: return {"goals", "What do you want help with?", "We'll put these first."};
    }
    return {"role", "", ""};
}

std::string frameId(const AboutYouState& s) {
    switch (s.phase) {
        case AboutYouPhase::welcome: return "welcome";
        case AboutYouPhase::steps: return std::string("step.") + stepTexts(s.step).key;
        case AboutYouPhase::setup:
        case AboutYouPhase::exit: return "done";
    }
    return "done";
}

}  // namespace

void openPmsHandoff(platform::ProviderContainer& container, PmsHandoffReason reason) {
    std::optional<std::string> link;
    platform::bestEffort("hand-off link", [&] { link = pmsHandoffUri(reason, platform::read(container, pmsHandoffUrlProvider)); });
    if (!link) return;
    platform::bestEffort("hand-off event", [&] {
        if (auto events = platform::read(container, productEventsClientProvider))
            events->track("pms_handoff_tapped", nlohmann::ordered_json{{"source", pmsHandoffReasonId(reason)}});
    });
    platform::bestEffort("hand-off open", [&] {
        const platform::LinkOpener opener = platform::read(container, platform::linkOpenerProvider);
        if (opener.openInBrowser) opener.openInBrowser(*link);
    });
}

void openPmsHandoff(Gtk::Widget& context, PmsHandoffReason reason) {
    if (platform::ProviderContainer* container = platform::ProviderScope::of(context)) openPmsHandoff(*container, reason);
}

PmsHandoffCard::PmsHandoffCard(platform::ProviderContainer& container, PmsHandoffReason reason)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8) {
    set_no_show_all(true);
    std::string address;
    std::string configuredName;
    platform::bestEffort("hand-off settings", [&] {
        address = platform::read(container, pmsHandoffUrlProvider);
        configuredName = platform::read(container, pmsHandoffNameProvider);
    });
    linked_ = pmsHandoffUri(reason, address).has_value();
    if (!linked_) {
        set_visible(false);
        return;
    }
    const std::optional<std::string> name = pmsHandoffName(configuredName);
    a11y::setKey(*this, "aboutYou.pmsHandoffCard");
    get_style_context()->add_class("about-you-handoff-card");
    auto* title = aboutYouText(name ? "Set up your practice in " + *name : std::string("Set up your practice"),
                               "about-you-row-label");
    a11y::setRole(*title, ATK_ROLE_HEADING);
    pack_start(*title, Gtk::PACK_SHRINK);
    pack_start(*aboutYouText("Office compliance, supplies, billing and staff live in " +
                                 name.value_or("your practice software") +
                                 ". Quorvane keeps your own license, CE and certificates.",
                             "about-you-muted"),
               Gtk::PACK_SHRINK);
    auto* open = Gtk::make_managed<Gtk::Button>(name ? "Open " + *name : std::string("Open practice setup"));
    open->get_style_context()->add_class("about-you-outlined-button");
    open->set_halign(Gtk::ALIGN_START);
    open->set_size_request(48, 48);
    a11y::setKey(*open, "aboutYou.pmsHandoffButton");
    platform::ProviderContainer* c = &container;
    open->signal_clicked().connect([c, reason] { openPmsHandoff(*c, reason); });
    pack_start(*open, Gtk::PACK_SHRINK);
    show_all_children();
    set_visible(true);
}

ReengageWelcomeArt::ReengageWelcomeArt(platform::ProviderContainer& container) : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0) {
    a11y::setKey(*this, "reengage.welcomeArt");
    set_halign(Gtk::ALIGN_CENTER);
    set_margin_top(24);
    set_margin_bottom(24);
    a11y::setRole(*this, ATK_ROLE_IMAGE);
    a11y::setName(*this, "Quorvane");
    a11y::exclude(image_);
    pack_start(image_, Gtk::PACK_SHRINK);
    platform::ProviderBinding::watch(*this, container, currentThemeBrightnessProvider,
                                     [this](Brightness b) { show(b == Brightness::dark); });
    show_all_children();
}

void ReengageWelcomeArt::show(bool dark) {
    file_ = dark ? "assets/images/quorvane-logo_dark.png" : "assets/images/quorvane-logo.png";
    try {
        image_.set(Gdk::Pixbuf::create_from_file(bundledDataFile(file_), kWelcomeArtWidth, -1, true));
    } catch (const Glib::Error&) {
        // Without the file the welcome goes on without its artwork.
        image_.clear();
    }
}

DoneStep::DoneStep(platform::ProviderContainer& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16), container_(container) {
    a11y::setKey(*this, "aboutYou.doneStep");
    const AboutYouState state = platform::read(container_, aboutYouControllerProvider);
    lines_ = AboutYouController::setupLines(state);
    if (state.wantsPmsHandoff()) {
        const PmsHandoffReason reason = state.handoffSourceToken() == "role" ? PmsHandoffReason::role : PmsHandoffReason::goal;
        pack_start(*Gtk::make_managed<PmsHandoffCard>(container_, reason), Gtk::PACK_SHRINK);
    }
    auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    list->get_style_context()->add_class("about-you-checklist");
    a11y::setKey(*list, "aboutYou.setupChecklist");
    for (const std::string& line : lines_) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        auto* marker = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
        marker->get_style_context()->add_class("about-you-setup-marker");
        marker->set_size_request(22, 22);
        marker->set_valign(Gtk::ALIGN_CENTER);
        auto* check = Gtk::make_managed<MIcon>("check", 14);
        check->set_halign(Gtk::ALIGN_CENTER);
        a11y::exclude(*check);
        marker->pack_start(*check, Gtk::PACK_EXPAND_WIDGET);
        a11y::exclude(*marker);
        row->pack_start(*marker, Gtk::PACK_SHRINK);
        auto* text = aboutYouText(line, "about-you-setup-text");
        row->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
        markers_.push_back(marker);
        texts_.push_back(text);
        rows_.push_back(row);
        list->pack_start(*row, Gtk::PACK_SHRINK);
    }
    pack_start(*list, Gtk::PACK_SHRINK);
    show_all_children();
    start();
}

DoneStep::~DoneStep() {
    timer_.cancel();
    lifetime_.end();
}

void DoneStep::start() {
    if (started_) return;
    started_ = true;
    const int count = static_cast<int>(lines_.size());
    if (MMotion::reduced(*this)) {
        counter_ = count;
    } else if (platform::EventLoop* loop = platform::EventLoop::currentOrNull(); loop && counter_ < count) {
        timer_ = loop->postPeriodic(kChecklistStep, lifetime_.guard([this] { tick(); }));
    }
    redraw();
}

void DoneStep::tick() {
    ++counter_;
    if (counter_ >= static_cast<int>(lines_.size())) timer_.cancel();
    redraw();
}

std::string DoneStep::lineState(int i) const {
    if (i < counter_) return "done";
    if (i == counter_) return "in progress";
    return "waiting";
}

void DoneStep::redraw() {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const std::string state = lineState(static_cast<int>(i));
        auto marker = markers_[i]->get_style_context();
        auto text = texts_[i]->get_style_context();
        for (const char* cls : {"done", "active", "waiting"}) {
            marker->remove_class(cls);
            text->remove_class(cls);
        }
        const char* cls = state == "done" ? "done" : state == "in progress" ? "active" : "waiting";
        marker->add_class(cls);
        text->add_class(cls);
        markers_[i]->get_children().front()->set_opacity(state == "done" ? 1.0 : 0.0);
        a11y::merge(*rows_[i], lines_[i] + ", " + state);
    }
}

AboutYouPage::AboutYouPage(platform::ProviderContainer& container, platform::Router* router, bool reengage,
                           std::string pageKey)
    : Glib::ObjectBase("QuorvaneAboutYouPage"),
      Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      container_(container),
      router_(router),
      reengage_(reengage) {
    a11y::setKey(*this, kName);
    get_style_context()->add_class("about-you-page");
    stack_.set_transition_type(Gtk::STACK_TRANSITION_TYPE_CROSSFADE);
    stack_.set_vexpand(true);
    stack_.set_hexpand(true);
    // The frame faded out goes once the fade is over.
    stack_.property_transition_running().signal_changed().connect(lifetime_.guard([this] {
        if (stack_.get_transition_running()) return;
        Gtk::Widget* shown = stack_.get_visible_child();
        for (Gtk::Widget* child : stack_.get_children())
            if (child != shown) stack_.remove(*child);
    }));
    pack_start(stack_, Gtk::PACK_EXPAND_WIDGET);
    if (router_) {
        backScope_ = router_->backDispatcher().addPopScope(
            std::move(pageKey), [] { return false; }, lifetime_.guard([this] { back(); }));
    }
    // Also a member that arrives late seeds the flow; the controller seeds once.
    platform::ProviderBinding::watch(*this, container_, currentUserProvider,
                                     lifetime_.guard([this](const std::optional<UserModel>& m) { scheduleStart(m); }));
    platform::ProviderBinding::watch(*this, container_, aboutYouControllerProvider,
                                     lifetime_.guard([this](const AboutYouState& s) { onState(s); }));
    show_all_children();
}

AboutYouPage::~AboutYouPage() { lifetime_.end(); }

void AboutYouPage::scheduleStart(const std::optional<UserModel>& member) {
    platform::EventLoop* loop = platform::EventLoop::currentOrNull();
    if (!loop) return;
    loop->post(lifetime_.guard([this, member] {
        auto controller = platform::notifier(container_, aboutYouControllerProvider);
        // Another member signed in under the page: their own flow, never the answers before.
        const std::optional<std::string>& seededFor = controller->state().userId;
        if (member && member->id && seededFor && *seededFor != *member->id) {
            platform::invalidate(container_, aboutYouControllerProvider);
            controller = platform::notifier(container_, aboutYouControllerProvider);
        }
        if (reengage_ && member) controller->beginReengage(member);
        else controller->seed(member);
    }));
}

void AboutYouPage::back() {
    auto controller = platform::notifier(container_, aboutYouControllerProvider);
    const AboutYouState& s = controller->state();
    if (s.phase == AboutYouPhase::steps) controller->back();
    else if (s.phase == AboutYouPhase::welcome) controller->dismissReengage().ignore();
}

void AboutYouPage::onState(const AboutYouState& s) {
    if (left_) return;
    if (s.phase == AboutYouPhase::exit) {
        leave(s);
        return;
    }
    if (frameId(s) != shownFrame_) showFrame(s);
    else refreshFrame(s);
}

std::optional<std::vector<AboutYouSuggestion>> AboutYouPage::followAllRest(const AboutYouState& s) const {
    const auto loaded = platform::read(container_, aboutYouSuggestionsProvider);
    const auto* list = loaded.valueOrNull();
    if (!list) return std::nullopt;
    std::vector<AboutYouSuggestion> rest;
    for (const AboutYouSuggestion& person : followAllGroup(*list))
        if (!s.followed.count(person.id)) rest.push_back(person);
    if (rest.empty()) return std::nullopt;
    return rest;
}

void AboutYouPage::refreshFrame(const AboutYouState& s) {
    if (!frame_) return;
    if (s.phase == AboutYouPhase::steps) {
        frame_->setBusy(s.busy);
        frame_->setError(s.saveFailed ? std::optional<std::string>(kSaveError) : std::nullopt);
        if (s.step == AboutYouStep::people) {
            std::optional<AboutYouSecondary> secondary;
            if (auto rest = followAllRest(s)) {
                platform::ProviderContainer* c = &container_;
                secondary = AboutYouSecondary{"Follow all", [c, rest = *rest] {
                                                  platform::notifier(*c, aboutYouControllerProvider)->followAll(rest).ignore();
                                              }};
            }
            frame_->setSecondary(secondary);
        }
    } else if (s.phase == AboutYouPhase::welcome) {
        frame_->setBusy(s.busy);
    }
}

void AboutYouPage::showFrame(const AboutYouState& s) {
    shownFrame_ = frameId(s);
    platform::ProviderContainer* c = &container_;
    auto act = [c](auto op) {
        return [c, op] { op(*platform::notifier(*c, aboutYouControllerProvider)); };
    };
    AboutYouFrame::Params p;
    if (s.phase == AboutYouPhase::welcome) {
        p.key = "reengage.welcome";
        p.title = "We rebuilt Quorvane around you";
        p.subtitle = "Quorvane got a big update. Three quick questions and your home is built around you.";
        p.body = Gtk::make_managed<ReengageWelcomeArt>(container_);
        p.primaryLabel = "Get started";
        p.primary = act([](AboutYouController& x) { x.startReengageSteps(); });
        p.skip = act([](AboutYouController& x) { x.dismissReengage().ignore(); });
        p.busy = s.busy;
    } else if (s.phase == AboutYouPhase::steps) {
        const StepTexts texts = stepTexts(s.step);
        p.key = std::string("aboutYou.step.") + texts.key;
        p.title = texts.title;
        p.subtitle = std::string(texts.subtitle);
        switch (s.step) {
            case AboutYouStep::role: p.body = Gtk::make_managed<RoleStep>(container_); break;
            case AboutYouStep::place: p.body = Gtk::make_managed<PlaceStep>(container_); break;
            case AboutYouStep::people: p.body = Gtk::make_managed<PeopleStep>(container_); break;
            case AboutYouStep::goals: p.body = Gtk::make_managed<GoalsStep>(container_); break;
        }
        const int index = s.stepIndex();
        if (!s.steps.empty()) p.progress = static_cast<double>(index + 1) / static_cast<double>(s.steps.size());
        p.primaryLabel = s.step == AboutYouStep::goals ? "Done" : "Continue";
        p.primary = act([](AboutYouController& x) { x.next().ignore(); });
        if (index > 0) p.back = act([](AboutYouController& x) { x.back(); });
        if (s.reengage) p.skip = act([](AboutYouController& x) { x.dismissReengage().ignore(); });
        else p.skip = act([](AboutYouController& x) { x.skip().ignore(); });
        p.busy = s.busy;
        if (s.saveFailed) p.error = std::string(kSaveError);
    } else {
        p.key = "aboutYou.done";
        p.title = s.reengage ? "Building your home" : "You're set";
        p.subtitle = std::string(s.reengage ? "Setting up Quorvane around your answers." : "Here is what Quorvane set up for you.");
        p.body = Gtk::make_managed<DoneStep>(container_);
        p.primaryLabel = "Open Quorvane";
        p.primary = act([](AboutYouController& x) { x.finishSetup(); });
    }
    auto* frame = Gtk::make_managed<AboutYouFrame>(std::move(p));
    frame_ = frame;
    if (s.phase == AboutYouPhase::steps && s.step == AboutYouStep::people) {
        // "Follow all" appears once the suggestions are in.
        platform::ProviderBinding::watch(*frame, container_, aboutYouSuggestionsProvider,
                                         lifetime_.guard([this, frame](const auto&) {
                                             if (frame_ == frame)
                                                 refreshFrame(platform::read(container_, aboutYouControllerProvider));
                                         }));
    }
    const std::string name = "frame" + std::to_string(++frames_);
    stack_.add(*frame, name);
    frame->show();
    stack_.set_transition_duration(static_cast<guint>(MMotion::of(*this, kFrameFade).count()));
    stack_.set_visible_child(name);
    if (!stack_.get_transition_running())
        for (Gtk::Widget* child : stack_.get_children())
            if (child != frame) stack_.remove(*child);
    refreshFrame(s);
    // The keyboard starts on the new screen.
    if (get_toplevel() && get_toplevel()->get_is_toplevel()) frame->child_focus(Gtk::DIR_TAB_FORWARD);
}

void AboutYouPage::leave(const AboutYouState& s) {
    left_ = true;
    if (s.exitNotice) showMToast(*this, *s.exitNotice);
    bool welcome = false;
    platform::bestEffort("welcome marker", [&] {
        if (auto prefs = platform::read(container_, sharedPreferencesProvider)) welcome = PostSignupStore::welcomePending(*prefs);
    });
    platform::EventLoop* loop = platform::EventLoop::currentOrNull();
    if (!router_ || !loop) return;
    // After the state's listeners have run: the navigation takes this page away.
    platform::Router* router = router_;
    loop->post(lifetime_.guard([router, welcome] { router->pushReplacement(welcome ? "/welcome" : "/").ignore(); }));
}

Gtk::Widget* buildAboutYouPage(platform::RouteContext& ctx, const platform::RouterState& s) {
    return Gtk::make_managed<AboutYouPage>(ctx.container(), &ctx.router(), false, s.pageKey);
}

Gtk::Widget* buildReengagePage(platform::RouteContext& ctx, const platform::RouterState& s) {
    return Gtk::make_managed<AboutYouPage>(ctx.container(), &ctx.router(), true, s.pageKey);
}

}  // namespace quorvane
