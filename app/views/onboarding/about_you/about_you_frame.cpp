#include "app/views/onboarding/about_you/about_you_frame.h"

#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <cmath>

#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"

namespace quorvane {

namespace {

constexpr int kCardFrom = 600;
constexpr int kCardWidth = 560;
constexpr int kCardHeight = 820;

}  // namespace

AboutYouFrame::AboutYouFrame(Params params) : Glib::ObjectBase("QuorvaneAboutYouFrame") {
    set_has_window(false);
    if (!params.key.empty()) a11y::setKey(*this, params.key);
    card_.get_style_context()->add_class("about-you-frame");
    add(card_);

    auto* top = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    top->set_size_request(-1, 48);
    top->set_margin_start(8);
    top->set_margin_end(8);
    if (params.back) {
        back_ = Gtk::make_managed<MIconButton>(MIconButton::Params{.icon = "arrow_back", .tooltip = "Back", .onPressed = *params.back});
        a11y::setKey(*back_, "aboutYou.back");
        a11y::setName(*back_, "Back");
        back_->set_size_request(48, 48);
        back_->set_valign(Gtk::ALIGN_CENTER);
        top->pack_start(*back_, Gtk::PACK_SHRINK);
    } else {
        auto* gap = Gtk::make_managed<Gtk::Box>();
        gap->set_size_request(48, 48);
        top->pack_start(*gap, Gtk::PACK_SHRINK);
    }
    if (params.skip) {
        skip_ = Gtk::make_managed<Gtk::Button>("Skip");
        skip_->set_relief(Gtk::RELIEF_NONE);
        skip_->set_size_request(48, 48);
        skip_->set_valign(Gtk::ALIGN_CENTER);
        skip_->get_style_context()->add_class("about-you-skip");
        a11y::setKey(*skip_, "aboutYou.skip");
        auto action = *params.skip;
        skip_->signal_clicked().connect([action] { action(); });
        top->pack_end(*skip_, Gtk::PACK_SHRINK);
    }
    card_.pack_start(*top, Gtk::PACK_SHRINK);

    fraction_ = params.progress;
    if (params.progress) {
        progress_ = Gtk::make_managed<Gtk::ProgressBar>();
        progress_->get_style_context()->add_class("about-you-progress");
        progress_->set_fraction(std::clamp(*params.progress, 0.0, 1.0));
        progress_->set_margin_start(24);
        progress_->set_margin_end(24);
        a11y::setKey(*progress_, "aboutYou.progress");
        a11y::setName(*progress_, "Progress");
        a11y::setDescription(*progress_, progressText());
        card_.pack_start(*progress_, Gtk::PACK_SHRINK);
    }

    auto* heading = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    heading->set_margin_start(24);
    heading->set_margin_end(24);
    heading->set_margin_top(20);
    heading->set_margin_bottom(12);
    heading->pack_start(*aboutYouHeadline(params.title), Gtk::PACK_SHRINK);
    if (params.subtitle) heading->pack_start(*aboutYouText(*params.subtitle, "about-you-subtitle"), Gtk::PACK_SHRINK);
    card_.pack_start(*heading, Gtk::PACK_SHRINK);

    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_vexpand(true);
    auto* bodyBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    bodyBox->set_margin_start(24);
    bodyBox->set_margin_end(24);
    bodyBox->set_margin_bottom(16);
    if (params.body) bodyBox->pack_start(*params.body, Gtk::PACK_SHRINK);
    scroller->add(*bodyBox);
    card_.pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);

    card_.pack_start(*Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_HORIZONTAL), Gtk::PACK_SHRINK);
    auto* bottom = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    bottom->set_margin_start(24);
    bottom->set_margin_end(24);
    bottom->set_margin_top(12);
    bottom->set_margin_bottom(16);
    error_ = aboutYouText("", "about-you-error");
    a11y::setKey(*error_, "aboutYou.saveError");
    a11y::setLiveRegion(*error_);
    error_->set_no_show_all(true);
    bottom->pack_start(*error_, Gtk::PACK_SHRINK);
    buttons_.set_column_homogeneous(true);
    buttons_.set_column_spacing(12);
    primary_ = Gtk::make_managed<AboutYouPillButton>(params.primaryLabel, params.primary, params.busy, false);
    a11y::setKey(*primary_, "aboutYou.primary");
    bottom->pack_start(buttons_, Gtk::PACK_SHRINK);
    card_.pack_start(*bottom, Gtk::PACK_SHRINK);

    busy_ = params.busy;
    setSecondary(params.secondary);
    setError(params.error);
    refreshButtons();
    card_.show_all();
    error_->set_visible(params.error.has_value());
}

AboutYouFrame::~AboutYouFrame() = default;

std::string AboutYouFrame::progressText() const {
    if (!fraction_) return {};
    return std::to_string(static_cast<int>(std::lround(*fraction_ * 100.0))) + " percent";
}

void AboutYouFrame::setBusy(bool busy) {
    if (busy_ == busy) return;
    busy_ = busy;
    refreshButtons();
}

void AboutYouFrame::refreshButtons() {
    primary_->setBusy(busy_);
    if (back_) back_->set_sensitive(!busy_);
    if (skip_) skip_->set_sensitive(!busy_);
}

void AboutYouFrame::setError(const std::optional<std::string>& error) {
    const std::string text = error.value_or("");
    const bool changed = error_->get_text() != text || error_->get_visible() != error.has_value();
    error_->set_text(text);
    error_->set_visible(error.has_value());
    if (changed && error) a11y::announce(*error_, text);
}

void AboutYouFrame::setSecondary(const std::optional<AboutYouSecondary>& secondary) {
    if (secondary_ && secondary && secondary_->label() == secondary->label) {
        secondary_->setAction(secondary->action);
        return;
    }
    // Removing a managed button from the grid destroys it.
    if (secondary_) buttons_.remove(*secondary_);
    secondary_ = nullptr;
    if (secondary) {
        secondary_ = Gtk::make_managed<AboutYouPillButton>(secondary->label, secondary->action, false, true);
        if (secondary->label == "Follow all") a11y::setKey(*secondary_, "aboutYou.followAll");
        buttons_.attach(*secondary_, 0, 0, 2, 1);
        secondary_->show();
    }
    // Two parts of the width for the secondary, three for the primary.
    const int left = secondary_ ? 2 : 0;
    const int span = secondary_ ? 3 : 5;
    if (!primary_->get_parent()) buttons_.attach(*primary_, left, 0, span, 1);
    else
        gtk_container_child_set(GTK_CONTAINER(buttons_.gobj()), GTK_WIDGET(primary_->gobj()), "left-attach", left,
                                "width", span, nullptr);
    primary_->show();
}

Gtk::SizeRequestMode AboutYouFrame::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

void AboutYouFrame::get_preferred_width_vfunc(int& minimum, int& natural) const {
    card_.get_preferred_width(minimum, natural);
    natural = std::max(minimum, std::min(natural, kCardWidth));
}

void AboutYouFrame::get_preferred_height_vfunc(int& minimum, int& natural) const {
    int minW = 0, natW = 0;
    get_preferred_width_vfunc(minW, natW);
    get_preferred_height_for_width_vfunc(natW, minimum, natural);
}

void AboutYouFrame::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
    card_.get_preferred_height_for_width(std::min(width, kCardWidth), minimum, natural);
}

void AboutYouFrame::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
    get_preferred_width_vfunc(minimum, natural);
}

void AboutYouFrame::on_size_allocate(Gtk::Allocation& a) {
    set_allocation(a);
    const bool card = a.get_width() >= kCardFrom;
    if (card != asCard_) {
        asCard_ = card;
        auto style = card_.get_style_context();
        if (card) style->add_class("card-shape");
        else style->remove_class("card-shape");
    }
    int minW = 0, natW = 0;
    card_.get_preferred_width(minW, natW);
    int width = a.get_width();
    int height = a.get_height();
    if (card) {
        width = std::max(minW, std::min(width, kCardWidth));
        int minH = 0, natH = 0;
        card_.get_preferred_height_for_width(width, minH, natH);
        height = std::max(minH, std::min(height, kCardHeight));
    }
    Gtk::Allocation child(a.get_x() + std::max(0, (a.get_width() - width) / 2),
                          a.get_y() + std::max(0, (a.get_height() - height) / 2), width, height);
    card_.size_allocate(child);
}

}  // namespace quorvane
