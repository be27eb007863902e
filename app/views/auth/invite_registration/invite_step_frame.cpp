#include "app/views/auth/invite_registration/invite_step_frame.h"

#include <gtkmm/spinner.h>

#include <utility>

#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"

namespace quorvane {

InviteErrorBanner::InviteErrorBanner() : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8) {
    set_name(kName);
    get_style_context()->add_class("invite-error-banner");
    auto* icon = Gtk::make_managed<MIcon>("error", 20);
    icon->set_valign(Gtk::ALIGN_START);
    a11y::exclude(*icon);
    pack_start(*icon, Gtk::PACK_SHRINK);
    label_ = Gtk::make_managed<Gtk::Label>();
    label_->set_line_wrap(true);
    label_->set_max_width_chars(kInvitePanelChars);
    label_->set_xalign(0);
    label_->get_style_context()->add_class("invite-error-text");
    pack_start(*label_, Gtk::PACK_EXPAND_WIDGET);
    a11y::setLiveRegion(*this);
    set_no_show_all(true);
    icon->show();
    label_->show();
}

void InviteErrorBanner::setMessage(const std::optional<std::string>& message) {
    const bool show = message && !message->empty();
    const std::string text = show ? *message : std::string();
    const bool changed = label_->get_text() != text || get_visible() != show;
    label_->set_text(text);
    set_visible(show);
    if (show && changed) a11y::announce(*this, text);
}

InvitePrimaryButton::InvitePrimaryButton(const std::string& label, std::function<void()> action)
    : label_(label), action_(std::move(action)) {
    set_name(kName);
    get_style_context()->add_class("m-button");
    get_style_context()->add_class("primary");
    set_size_request(-1, 52);
    signal_clicked().connect([this] {
        if (!busy_ && action_) action_();
    });
    showState();
}

void InvitePrimaryButton::setBusy(bool busy) {
    if (busy_ == busy) return;
    busy_ = busy;
    showState();
}

void InvitePrimaryButton::setAction(std::function<void()> action) {
    action_ = std::move(action);
    set_sensitive(static_cast<bool>(action_));
}

void InvitePrimaryButton::setLabel(const std::string& label) {
    if (label_ == label) return;
    label_ = label;
    showState();
}

void InvitePrimaryButton::showState() {
    if (Gtk::Widget* child = get_child()) remove();
    if (busy_) {
        auto* ring = Gtk::make_managed<Gtk::Spinner>();
        ring->set_size_request(20, 20);
        ring->start();
        add(*ring);
    } else {
        auto* text = Gtk::make_managed<Gtk::Label>(label_);
        add(*text);
    }
    get_child()->show();
    a11y::setName(*this, label_);
    set_sensitive(static_cast<bool>(action_));
}

InviteContinueButton::InviteContinueButton(std::function<void()> action)
    : InvitePrimaryButton("Continue", std::move(action)) {}

InviteTextLink::InviteTextLink(const std::string& label, std::function<void()> action, const std::string& key)
    : Gtk::Button(label) {
    if (!key.empty()) set_name(key);
    set_relief(Gtk::RELIEF_NONE);
    set_size_request(48, 48);
    get_style_context()->add_class("invite-text-link");
    if (action)
        signal_clicked().connect(std::move(action));
    else
        set_sensitive(false);
}

InviteStepColumn::InviteStepColumn(const std::string& key, const std::string& title, const std::string& subtitle)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16) {
    set_name(key);
    set_hexpand(true);
    auto* heading = Gtk::make_managed<Gtk::Label>(title);
    heading->set_line_wrap(true);
    heading->set_max_width_chars(kInvitePanelChars);
    heading->set_xalign(0);
    heading->get_style_context()->add_class("text-headline-small");
    heading->get_style_context()->add_class("invite-step-title");
    a11y::setRole(*heading, ATK_ROLE_HEADING);
    pack_start(*heading, Gtk::PACK_SHRINK);
    subtitle_ = Gtk::make_managed<Gtk::Label>();
    subtitle_->set_line_wrap(true);
    subtitle_->set_max_width_chars(kInvitePanelChars);
    subtitle_->set_xalign(0);
    subtitle_->get_style_context()->add_class("text-body-medium");
    subtitle_->get_style_context()->add_class("dim-label");
    subtitle_->set_no_show_all(true);
    pack_start(*subtitle_, Gtk::PACK_SHRINK);
    setSubtitle(subtitle);
    children_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    pack_start(*children_, Gtk::PACK_SHRINK);
    banner_ = Gtk::make_managed<InviteErrorBanner>();
    pack_start(*banner_, Gtk::PACK_SHRINK);
    primarySlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    pack_start(*primarySlot_, Gtk::PACK_SHRINK);
    footer_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    pack_start(*footer_, Gtk::PACK_SHRINK);
}

void InviteStepColumn::setSubtitle(const std::string& subtitle) {
    subtitle_->set_text(subtitle);
    subtitle_->set_visible(!subtitle.empty());
}

void InviteStepColumn::setPrimary(Gtk::Button& primary) { primarySlot_->pack_start(primary, Gtk::PACK_SHRINK); }

void InviteStepColumn::showError(bool currentStep, const std::optional<std::string>& error) {
    banner_->setMessage(currentStep ? error : std::nullopt);
}

}  // namespace quorvane
