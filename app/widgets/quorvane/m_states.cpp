#include "app/widgets/quorvane/m_states.h"

#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include <stdexcept>

#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/app_shimmer.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_page_width.h"

namespace quorvane {

namespace {

MErrorState::UserMessage& resolver() {
    static MErrorState::UserMessage r;
    return r;
}

Gtk::Label* textLine(const std::string& text, const char* styleClass, bool heading) {
    auto* l = Gtk::make_managed<Gtk::Label>(text);
    l->get_style_context()->add_class(styleClass);
    l->set_justify(Gtk::JUSTIFY_CENTER);
    l->set_line_wrap(true);
    l->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    l->set_max_width_chars(1);  // wraps to the column instead of widening it
    l->set_halign(Gtk::ALIGN_FILL);
    if (heading) {
        a11y::setRole(*l, ATK_ROLE_HEADING);
        a11y::setName(*l, text);
    }
    return l;
}

void pad(Gtk::Widget& w, const EdgeInsets& p) {
    w.set_margin_start(static_cast<int>(p.left));
    w.set_margin_top(static_cast<int>(p.top));
    w.set_margin_end(static_cast<int>(p.right));
    w.set_margin_bottom(static_cast<int>(p.bottom));
}

// The column, at most 420 wide and centred, inside the outer padding.
Gtk::Box* centredColumn(Gtk::Box& outer, const EdgeInsets& padding) {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    auto* cap = Gtk::make_managed<MPageWidth>(420, column);
    pad(*cap, padding);
    outer.pack_start(*cap, Gtk::PACK_EXPAND_WIDGET);
    return column;
}

void gap(Gtk::Box& column, int px) {
    auto* g = Gtk::make_managed<Gtk::Box>();
    g->set_size_request(-1, px);
    column.pack_start(*g, Gtk::PACK_SHRINK);
    a11y::exclude(*g);
}

}  // namespace

void MEmptyState::check(const Params& p) {
    if (p.onAction && !p.actionLabel) throw std::invalid_argument("MEmptyState: onAction needs actionLabel");
    if (p.onSecondary && !p.secondaryLabel) throw std::invalid_argument("MEmptyState: onSecondary needs secondaryLabel");
}

MEmptyState::MEmptyState(Params p) : Glib::ObjectBase("QuorvaneMEmptyState"), Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    check(p);
    get_style_context()->add_class("m-empty-state");
    Gtk::Box* column = centredColumn(*this, p.padding.value_or(EdgeInsets::all(p.compact ? 16 : 24)));
    if (p.icon) {
        auto* icon = Gtk::make_managed<MIcon>(*p.icon, p.iconSize.value_or(p.compact ? 32 : 48));
        icon->get_style_context()->add_class("state-icon");
        column->pack_start(*icon, Gtk::PACK_SHRINK);
        gap(*column, 16);
    }
    column->pack_start(*textLine(p.title, p.compact ? "text-title-medium" : "text-headline-small", true),
                       Gtk::PACK_SHRINK);
    if (p.message) {
        gap(*column, 8);
        auto* m = textLine(*p.message, "text-body-medium", false);
        m->get_style_context()->add_class("state-message");
        column->pack_start(*m, Gtk::PACK_SHRINK);
    }
    if (p.onAction) {
        gap(*column, 24);
        action_ = Gtk::make_managed<MButton>(MButton::Params{
            .label = *p.actionLabel, .onPressed = p.onAction, .variant = MButtonVariant::primary, .key = p.actionKey});
        action_->set_halign(Gtk::ALIGN_CENTER);
        column->pack_start(*action_, Gtk::PACK_SHRINK);
    }
    if (p.onSecondary) {
        gap(*column, 8);
        secondary_ = Gtk::make_managed<MButton>(MButton::Params{
            .label = *p.secondaryLabel, .onPressed = p.onSecondary, .variant = MButtonVariant::tertiary});
        secondary_->set_halign(Gtk::ALIGN_CENTER);
        column->pack_start(*secondary_, Gtk::PACK_SHRINK);
    }
    set_valign(Gtk::ALIGN_CENTER);
    show_all_children();
    a11y::setRole(*this, ATK_ROLE_PANEL);
}

void MErrorState::setUserMessageResolver(UserMessage r) { resolver() = std::move(r); }

MErrorState::MErrorState(Params p) : Glib::ObjectBase("QuorvaneMErrorState"), Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    get_style_context()->add_class("m-error-state");
    if (p.message)
        message_ = p.message;
    else if (p.error && resolver())
        message_ = resolver()(p.error);

    Gtk::Box* column = centredColumn(*this, EdgeInsets::all(p.compact ? 16 : 24));
    auto* icon = Gtk::make_managed<MIcon>(p.icon, p.compact ? 32 : 48);
    icon->get_style_context()->add_class("state-icon");
    column->pack_start(*icon, Gtk::PACK_SHRINK);
    gap(*column, 16);
    column->pack_start(*textLine(p.title, p.compact ? "text-title-medium" : "text-title-large", true),
                       Gtk::PACK_SHRINK);
    if (message_) {
        gap(*column, 8);
        auto* m = textLine(*message_, "text-body-medium", false);
        m->get_style_context()->add_class("state-message");
        column->pack_start(*m, Gtk::PACK_SHRINK);
    }
    gap(*column, 24);
    retry_ = Gtk::make_managed<MButton>(MButton::Params{.label = p.retryLabel,
                                                        .onPressed = p.onRetry,
                                                        .variant = MButtonVariant::secondary,
                                                        .icon = std::string("refresh")});
    retry_->set_halign(Gtk::ALIGN_CENTER);
    column->pack_start(*retry_, Gtk::PACK_SHRINK);
    if (p.secondaryAction) {
        gap(*column, 8);
        auto* second = Gtk::make_managed<MButton>(*p.secondaryAction);
        second->set_halign(Gtk::ALIGN_CENTER);
        column->pack_start(*second, Gtk::PACK_SHRINK);
    }
    set_valign(Gtk::ALIGN_CENTER);
    show_all_children();
    // Its own container node, announced when it appears.
    a11y::setRole(*this, ATK_ROLE_PANEL);
    a11y::setName(*this, message_ ? p.title + ". " + *message_ : p.title);
    a11y::setLiveRegion(*this);
}

MInlineError::MInlineError(const std::string& message, std::function<void()> onRetry)
    : Glib::ObjectBase("QuorvaneMInlineError"), Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8) {
    get_style_context()->add_class("m-inline-error");
    set_margin_top(4);
    set_margin_bottom(4);
    pack_start(*Gtk::make_managed<MIcon>("error_outline", 20), Gtk::PACK_SHRINK);
    auto* text = Gtk::make_managed<Gtk::Label>(message);
    text->get_style_context()->add_class("message");
    text->set_line_wrap(true);
    text->set_xalign(0);
    text->set_max_width_chars(1);
    text->set_hexpand(true);
    pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
    if (onRetry) {
        retry_ = Gtk::make_managed<MButton>(
            MButton::Params{.label = "Retry", .onPressed = onRetry, .variant = MButtonVariant::tertiary});
        retry_->set_valign(Gtk::ALIGN_CENTER);
        pack_start(*retry_, Gtk::PACK_SHRINK);
    }
    show_all_children();
    a11y::setRole(*this, ATK_ROLE_PANEL);
    a11y::setName(*this, message);
    a11y::setLiveRegion(*this);
}

Gtk::Spinner* mLoadingSpinner(const std::string& accessibleName, int size) {
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    if (size > 0) spinner->set_size_request(size, size);
    spinner->set_halign(Gtk::ALIGN_CENTER);
    spinner->set_valign(Gtk::ALIGN_CENTER);
    a11y::setName(*spinner, accessibleName);
    spinner->start();
    return spinner;
}

MLoadingState::MLoadingState(const std::string& label, int rows)
    : Glib::ObjectBase("QuorvaneMLoadingState"), Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    get_style_context()->add_class("m-loading-state");
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    for (int i = 0; i < rows; ++i) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        row->set_margin_start(16);
        row->set_margin_end(16);
        row->set_margin_top(12);
        row->set_margin_bottom(12);
        auto* circle = Gtk::make_managed<SkeletonShape>(40, 40, 20);
        circle->set_valign(Gtk::ALIGN_CENTER);
        row->pack_start(*circle, Gtk::PACK_SHRINK);
        auto* bars = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
        bars->set_valign(Gtk::ALIGN_CENTER);
        auto* first = Gtk::make_managed<SkeletonShape>(160, 12, 4);
        first->set_halign(Gtk::ALIGN_START);
        const int secondWidth = i % 2 == 0 ? 220 : 120;
        widths_.push_back(secondWidth);
        auto* second = Gtk::make_managed<SkeletonShape>(secondWidth, 10, 4);
        second->set_halign(Gtk::ALIGN_START);
        bars->pack_start(*first, Gtk::PACK_SHRINK);
        bars->pack_start(*second, Gtk::PACK_SHRINK);
        row->pack_start(*bars, Gtk::PACK_EXPAND_WIDGET);
        a11y::exclude(*row);
        a11y::exclude(*bars);
        column->pack_start(*row, Gtk::PACK_SHRINK);
    }
    auto* shimmer = Gtk::make_managed<AppShimmer>(column);
    a11y::exclude(*shimmer);
    a11y::exclude(*column);
    pack_start(*shimmer, Gtk::PACK_SHRINK);
    show_all_children();
    a11y::setRole(*this, ATK_ROLE_PANEL);
    a11y::setName(*this, label);
    a11y::setLiveRegion(*this);
}

}  // namespace quorvane
