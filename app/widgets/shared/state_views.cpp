#include "app/widgets/shared/state_views.h"

#include <gtkmm/label.h>

#include <algorithm>

#include "app/core/errors/log_ui_error.h"
#include "app/core/errors/user_message.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_states.h"
#include "app/widgets/shared/page_bar.h"

namespace quorvane {

namespace {

void gapBelow(Gtk::Widget& w, int px) { w.set_margin_bottom(px); }

}  // namespace

EmptyStateView::EmptyStateView(Params p) : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    get_style_context()->add_class("empty-state-view");
    auto* state = Gtk::make_managed<MEmptyState>(MEmptyState::Params{.title = p.title,
                                                                     .message = p.message,
                                                                     .icon = p.icon,
                                                                     .compact = true,
                                                                     .iconSize = p.iconSize,
                                                                     .padding = p.insets});
    pack_start(*state, Gtk::PACK_EXPAND_WIDGET);
    show_all_children();
}

EmptyViewWithAction::EmptyViewWithAction(Params p) : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    get_style_context()->add_class("empty-view-with-action");
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    column->set_halign(Gtk::ALIGN_CENTER);
    column->set_valign(Gtk::ALIGN_CENTER);
    column->set_margin_start(24);
    column->set_margin_end(24);
    column->set_margin_top(24);
    column->set_margin_bottom(24);
    if (p.illustration) {
        header_ = p.illustration;
        column->pack_start(*p.illustration, Gtk::PACK_SHRINK);
    } else if (p.headerIcon) {
        auto* circle = Gtk::make_managed<Gtk::Box>();
        circle->get_style_context()->add_class("header-circle");
        circle->set_size_request(120, 120);
        circle->set_halign(Gtk::ALIGN_CENTER);
        auto* icon = Gtk::make_managed<MIcon>(*p.headerIcon, 64);
        icon->set_halign(Gtk::ALIGN_CENTER);
        icon->set_valign(Gtk::ALIGN_CENTER);
        circle->set_center_widget(*icon);
        gapBelow(*circle, 32);
        header_ = circle;
        column->pack_start(*circle, Gtk::PACK_SHRINK);
    }
    auto* title = centredLabel(p.title, "title");
    gapBelow(*title, 16);
    column->pack_start(*title, Gtk::PACK_SHRINK);
    auto* message = centredLabel(p.message, "message");
    column->pack_start(*message, Gtk::PACK_SHRINK);
    if (p.primaryLabel || p.secondaryLabel) gapBelow(*message, 32);
    if (p.primaryLabel) {
        primary_ = Gtk::make_managed<MButton>(MButton::Params{.label = *p.primaryLabel,
                                                              .onPressed = p.onPrimary,
                                                              .variant = MButtonVariant::primary,
                                                              .icon = p.primaryIcon,
                                                              .key = "empty-primary"});
        primary_->get_style_context()->add_class("empty-action");
        primary_->set_halign(Gtk::ALIGN_CENTER);
        if (p.secondaryLabel) gapBelow(*primary_, 12);
        column->pack_start(*primary_, Gtk::PACK_SHRINK);
    }
    if (p.secondaryLabel) {
        secondary_ = Gtk::make_managed<MButton>(MButton::Params{.label = *p.secondaryLabel,
                                                                .onPressed = p.onSecondary,
                                                                .variant = MButtonVariant::secondary,
                                                                .key = "empty-secondary"});
        secondary_->get_style_context()->add_class("empty-action");
        secondary_->set_halign(Gtk::ALIGN_CENTER);
        column->pack_start(*secondary_, Gtk::PACK_SHRINK);
    }
    pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
    show_all_children();
    // Follow the window's height as it changes, after the window's layout
    // pass: a request from inside it would be lost.
    windowWatch_ = std::make_unique<platform::WindowSizeWatch>(*this, [this](int, int height) {
        if (height == lastWindowHeight_) return;
        lastWindowHeight_ = height;
        queue_resize();
    });
}

EmptyViewWithAction::~EmptyViewWithAction() = default;

int EmptyViewWithAction::windowShare() const {
    auto* self = const_cast<EmptyViewWithAction*>(this);
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(self->gobj()));
    if (!top || !GTK_IS_WINDOW(top)) return 0;
    // The window's last allocation; asking it for its size here would ask
    // this view again.
    const int h = gtk_widget_get_allocated_height(top);
    return h > 1 ? static_cast<int>(h * 0.6 + 0.5) : 0;
}

void EmptyViewWithAction::get_preferred_height_vfunc(int& minimum, int& natural) const {
    Gtk::Box::get_preferred_height_vfunc(minimum, natural);
    const int share = windowShare();
    minimum = std::max(minimum, share);
    natural = std::max(natural, share);
}

void EmptyViewWithAction::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
    Gtk::Box::get_preferred_height_for_width_vfunc(width, minimum, natural);
    const int share = windowShare();
    minimum = std::max(minimum, share);
    natural = std::max(natural, share);
}

ErrorStateView::ErrorStateView(Params p) : Gtk::Box(Gtk::ORIENTATION_VERTICAL), params_(std::move(p)) {
    get_style_context()->add_class("error-state-view");
    if (params_.error) logUiError(params_.error, "ErrorStateView");
    build();
}

void ErrorStateView::update(Params p) {
    const bool another = p.error && p.error != params_.error;
    params_ = std::move(p);
    if (another) logUiError(params_.error, "ErrorStateView");
    build();
}

void ErrorStateView::build() {
    if (state_) {
        remove(*state_);
        delete state_;
        state_ = nullptr;
    }
    MErrorState::Params s{.title = params_.title,
                          .error = params_.error,
                          .onRetry = params_.onRetry,
                          .retryLabel = params_.retryLabel,
                          .icon = params_.icon,
                          .compact = false};
    if (params_.error) s.message = userMessageFor(params_.error);
    if (params_.onBack)
        s.secondaryAction = MButton::Params{.label = "Back",
                                            .onPressed = params_.onBack,
                                            .variant = MButtonVariant::tertiary,
                                            .size = MButtonSize::regular,
                                            .icon = std::string("arrow_back")};
    state_ = Gtk::make_managed<MErrorState>(std::move(s));
    pack_start(*state_, Gtk::PACK_EXPAND_WIDGET);
    state_->show_all();
}

}  // namespace quorvane
