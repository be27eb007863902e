#include "app/views/auth/pledge/pii_pledge_views.h"

#include <gdkmm/general.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stylecontext.h>

#include "app/models/user/user_model.h"
#include "app/providers/user/user_lookups.h"
#include "app/services/auth/session/session_state.h"
#include "app/views/shared/widgets/c_button.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

using namespace std::chrono_literals;

namespace {

constexpr const char* kHeading = "One rule keeps this safe.";
constexpr const char* kRule = "Never share anything that identifies a patient.";
constexpr const char* kHoldCaption = "Press and hold for about a second.";

Gtk::Label* label(const std::string& text, const char* styleClass = nullptr) {
    auto* l = Gtk::make_managed<Gtk::Label>(text);
    l->set_line_wrap(true);
    l->set_justify(Gtk::JUSTIFY_CENTER);
    l->set_max_width_chars(48);
    if (styleClass) l->get_style_context()->add_class(styleClass);
    return l;
}

// The shield, the heading and the one rule: the top of the content and of
// the screen after a submission.
void addHeader(Gtk::Box& box) {
    auto* shield = Gtk::make_managed<MIcon>("shield", 48);
    box.pack_start(*shield, Gtk::PACK_SHRINK);
    auto* heading = label(kHeading, "q-title");
    a11y::setRole(*heading, ATK_ROLE_HEADING);
    box.pack_start(*heading, Gtk::PACK_SHRINK);
    box.pack_start(*label(kRule), Gtk::PACK_SHRINK);
}

}  // namespace

// ---------------------------------------------------------------------------
// Hold to agree

HoldToAgreeButton::HoldToAgreeButton(std::function<void()> onCompleted, std::string label,
                                     platform::Duration holdDuration)
    : Glib::ObjectBase("QuorvaneHoldToAgreeButton"),
      onCompleted_(std::move(onCompleted)),
      label_(std::move(label)),
      holdDuration_(holdDuration) {
    set_name("piiPledge.holdButton");
    set_can_focus(true);
    set_size_request(280, 56);
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::KEY_PRESS_MASK | Gdk::KEY_RELEASE_MASK);
    a11y::setRole(*this, ATK_ROLE_PUSH_BUTTON);
    a11y::setName(*this, label_);
    a11y::setDescription(*this, kHoldCaption);
}

void HoldToAgreeButton::runTo(double target, platform::Duration duration) {
    const double from = progress_;
    platform::TweenOptions options;
    options.duration = duration;
    options.curve = platform::Curve::linear;
    // The hold itself is the gesture: it takes its time whatever the setting.
    options.reducedMotion = false;
    auto alive = lifetime_.token();
    auto ended = tween_.start(options, [this, alive, from, target](double t) {
        if (!alive) return;
        progress_ = platform::lerp(from, target, t);
        queue_draw();
    });
    if (target < 1) return;
    ended.then([this, alive](platform::TweenEnd end) {
        if (!alive || end != platform::TweenEnd::finished || completed_) return;
        completed_ = true;
        if (onCompleted_) onCompleted_();
    }).ignore();
}

void HoldToAgreeButton::pressDown() {
    if (completed_) return;
    const auto left = std::chrono::duration_cast<platform::Duration>(holdDuration_ * (1.0 - progress_));
    runTo(1.0, left);
}

void HoldToAgreeButton::release() {
    if (completed_ || !tween_.running()) return;
    runTo(0.0, std::chrono::duration_cast<platform::Duration>(holdDuration_ * 0.3));
}

bool HoldToAgreeButton::on_button_press_event(GdkEventButton* event) {
    if (event->button != 1 || event->type != GDK_BUTTON_PRESS) return false;
    grab_focus();
    pressDown();
    return true;
}

bool HoldToAgreeButton::on_button_release_event(GdkEventButton* event) {
    if (event->button != 1) return false;
    release();
    return true;
}

bool HoldToAgreeButton::on_key_press_event(GdkEventKey* event) {
    if (event->keyval != GDK_KEY_space && event->keyval != GDK_KEY_Return) return false;
    if (!tween_.running()) pressDown();
    return true;
}

bool HoldToAgreeButton::on_key_release_event(GdkEventKey* event) {
    if (event->keyval != GDK_KEY_space && event->keyval != GDK_KEY_Return) return false;
    release();
    return true;
}

bool HoldToAgreeButton::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    auto style = get_style_context();
    Gdk::RGBA primary("#5b4fe0"), container("#e6e3ff"), onPrimary("#ffffff"), onContainer("#1c1858");
    style->lookup_color("primary", primary);
    style->lookup_color("primary_container", container);
    style->lookup_color("on_primary", onPrimary);
    style->lookup_color("on_primary_container", onContainer);
    const double r = std::min(16.0, h / 2);
    auto rounded = [&](double width) {
        cr->begin_new_sub_path();
        cr->arc(width - r, r, r, -M_PI / 2, 0);
        cr->arc(width - r, h - r, r, 0, M_PI / 2);
        cr->arc(r, h - r, r, M_PI / 2, M_PI);
        cr->arc(r, r, r, M_PI, 3 * M_PI / 2);
        cr->close_path();
    };
    rounded(w);
    Gdk::Cairo::set_source_rgba(cr, container);
    cr->fill_preserve();
    cr->clip();
    cr->rectangle(0, 0, w * progress_, h);
    Gdk::Cairo::set_source_rgba(cr, primary);
    cr->fill();
    auto layout = create_pango_layout(label_);
    int tw = 0, th = 0;
    layout->get_pixel_size(tw, th);
    Gdk::Cairo::set_source_rgba(cr, progress_ > 0.5 ? onPrimary : onContainer);
    cr->move_to((w - tw) / 2, (h - th) / 2);
    layout->show_in_cairo_context(cr);
    return true;
}

// ---------------------------------------------------------------------------
// Content

PiiPledgeContent::PiiPledgeContent(std::function<void(PiiPledgeAcceptance)> onAgreed, std::optional<bool> useFallback)
    : Glib::ObjectBase("QuorvanePiiPledgeContent"),
      Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12),
      onAgreed_(std::move(onAgreed)) {
    set_name("piiPledge.content");
    addHeader(*this);
    for (const char* rule : {"Crop to the teeth and lips.", "Remove names, dates and record numbers from images.",
                             "Report anything that slips through."}) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        row->pack_start(*Gtk::make_managed<MIcon>("check", 20), Gtk::PACK_SHRINK);
        auto* text = label(rule);
        text->set_xalign(0);
        row->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
        pack_start(*row, Gtk::PACK_SHRINK);
    }
    // Reduced motion asks for no press-and-hold: a box to tick instead.
    const bool fallback = useFallback ? *useFallback : platform::reducedMotionFor(*this);
    if (fallback) {
        checkbox_ = Gtk::make_managed<Gtk::CheckButton>("I will never share anything that identifies a patient.");
        checkbox_->set_name("piiPledge.checkbox");
        pack_start(*checkbox_, Gtk::PACK_SHRINK);
        agreeButton_ = Gtk::make_managed<CButton>("Agree and continue", [this] { agree(); }, CButton::Type::filled,
                                                  "piiPledge.agreeButton");
        agreeButton_->setEnabled(false);
        checkbox_->signal_toggled().connect([this] { agreeButton_->setEnabled(checkbox_->get_active()); });
        pack_start(*agreeButton_, Gtk::PACK_SHRINK);
    } else {
        hold_ = Gtk::make_managed<HoldToAgreeButton>([this] { agree(); }, "Hold to agree", 1s);
        hold_->set_halign(Gtk::ALIGN_FILL);
        pack_start(*hold_, Gtk::PACK_SHRINK);
        pack_start(*label(kHoldCaption, "dim-label"), Gtk::PACK_SHRINK);
    }
    show_all_children();
}

void PiiPledgeContent::agree() {
    if (agreed_) return;
    agreed_ = true;
    if (onAgreed_) onAgreed_(PiiPledgeAcceptance{});
}

// ---------------------------------------------------------------------------
// Screen

PiiPledgeGateScreen::PiiPledgeGateScreen(platform::ProviderContainer& container, std::optional<bool> useFallback)
    : Glib::ObjectBase("QuorvanePiiPledgeGateScreen"), Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container) {
    set_name("piiPledgeGate.screen");
    get_style_context()->add_class("q-page");
    set_hexpand(true);
    set_vexpand(true);
    body_.set_halign(Gtk::ALIGN_CENTER);
    body_.set_valign(Gtk::ALIGN_CENTER);
    body_.set_vexpand(true);
    body_.set_size_request(-1, -1);
    body_.set_margin_start(24);
    body_.set_margin_end(24);
    pack_start(body_, Gtk::PACK_EXPAND_WIDGET);
    content_ = Gtk::make_managed<PiiPledgeContent>(
        [this](PiiPledgeAcceptance acceptance) { submit(acceptance.pledgeVersion); }, useFallback);
    body_.pack_start(*content_, Gtk::PACK_SHRINK);

    signOut_.set_name("piiPledgeGate.signOut");
    signOut_.get_style_context()->add_class("m-button");
    signOut_.get_style_context()->add_class("tertiary");
    signOut_.set_halign(Gtk::ALIGN_CENTER);
    signOut_.set_margin_bottom(24);
    signOut_.signal_clicked().connect([this] {
        auto signOut = platform::read(container_, piiPledgeGateSignOutProvider);
        if (signOut) signOut(container_).ignore();
    });
    pack_end(signOut_, Gtk::PACK_SHRINK);
    show_all_children();
    platform::ProviderBinding::watch(*this, container_, piiPledgeGateControllerProvider,
                                     [this](const PiiPledgeGateState& state) { refresh(state); });
}

std::optional<std::string> PiiPledgeGateScreen::failureMessage() const {
    if (!failure_ || !failure_->get_visible()) return std::nullopt;
    return failure_->get_text();
}

void PiiPledgeGateScreen::submit(const std::string& version) {
    submittedVersion_ = version;
    if (content_) {
        platform::discardChild(body_, *content_);
        content_ = nullptr;
    }
    if (!submitted_) {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
        addHeader(*box);
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_size_request(32, 32);
        spinner->start();
        progress_ = spinner;
        box->pack_start(*spinner, Gtk::PACK_SHRINK);
        failure_ = label("We couldn't save your agreement. Check your connection and try again.", "q-error");
        failure_->set_name("piiPledgeGate.failure");
        a11y::setLiveRegion(*failure_);
        box->pack_start(*failure_, Gtk::PACK_SHRINK);
        retry_ = Gtk::make_managed<CButton>("Try again", [this] {
            if (submittedVersion_) submit(*submittedVersion_);
        }, CButton::Type::filled, "piiPledgeGate.retry");
        box->pack_start(*retry_, Gtk::PACK_SHRINK);
        box->show_all();
        body_.pack_start(*box, Gtk::PACK_SHRINK);
        submitted_ = box;
    }
    refresh(platform::read(container_, piiPledgeGateControllerProvider));
    platform::notifier(container_, piiPledgeGateControllerProvider)->accept(version).ignore();
}

void PiiPledgeGateScreen::refresh(const PiiPledgeGateState& state) {
    if (!submitted_) return;
    progress_->set_visible(!state.failed);
    failure_->set_visible(state.failed);
    retry_->set_visible(state.failed);
}

// ---------------------------------------------------------------------------
// Gate

PiiPledgeGate::PiiPledgeGate(platform::ProviderContainer& container, Gtk::Widget& child, platform::Router& router,
                             std::optional<bool> useFallback)
    : PiiPledgeGate(child, router) {
    useFallback_ = useFallback;
    bind(container);
}

PiiPledgeGate::PiiPledgeGate(Gtk::Widget& child, platform::Router& router)
    : Glib::ObjectBase("QuorvanePiiPledgeGate"), child_(child), router_(router) {
    set_name("piiPledgeGate");
    add(child_);
    child_.show();
    signal_hierarchy_changed().connect([this](Gtk::Widget*) {
        if (container_) return;
        if (auto* container = platform::ProviderScope::of(*this)) bind(*container);
    });
    show();
}

void PiiPledgeGate::bind(platform::ProviderContainer& container) {
    container_ = &container;
    auto onChange = [this](const auto&) { sync(); };
    platform::ProviderBinding::watch(*this, container, piiPledgeGateControllerProvider, onChange);
    platform::ProviderBinding::watch(*this, container, getAuthStatusProvider, onChange);
    platform::ProviderBinding::watch(*this, container, currentUserProvider, onChange);
}

PiiPledgeGate::~PiiPledgeGate() { backClaim_.close(); }

void PiiPledgeGate::sync() {
    if (!container_) return;
    platform::ProviderContainer& container = *container_;
    const bool required =
        piiPledgeGateRequired(platform::read(container, piiPledgeGateControllerProvider).acceptedUserId,
                              platform::read(container, getAuthStatusProvider),
                              platform::read(container, currentUserProvider));
    if (required && !backClaim_.isActive()) {
        // Back does nothing while the gate shows.
        backClaim_ = router_.backDispatcher().takePriority([] { return true; });
    } else if (!required && backClaim_.isActive()) {
        backClaim_.close();
    }
    if (required == required_) return;
    required_ = required;
    // The app behind takes no focus, input or announcements while covered.
    child_.set_sensitive(!required);
    if (required) {
        a11y::exclude(child_);
        screen_ = Gtk::make_managed<PiiPledgeGateScreen>(container, useFallback_);
        add_overlay(*screen_);
        screen_->show();
        if (screen_->content() && screen_->content()->holdButton()) screen_->content()->holdButton()->grab_focus();
    } else if (screen_) {
        platform::discardChild(*this, *screen_);
        screen_ = nullptr;
    }
}

}  // namespace quorvane
