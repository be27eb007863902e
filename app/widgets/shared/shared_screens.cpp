#include "app/widgets/shared/shared_screens.h"

#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <cmath>

#include "app/core/errors/log_ui_error.h"
#include "app/core/errors/user_message.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_states.h"
#include "app/widgets/shared/page_bar.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/route.h"
#include "platform/ui/discard_child.h"

namespace quorvane {

namespace {

}  // namespace

bool DeadEndScreen::canGoBack(Gtk::Widget& context) { return routerCanGoBack(context); }

void DeadEndScreen::goBack(Gtk::Widget& context) { routerGoBack(context); }

void DeadEndScreen::goHome(Gtk::Widget& context) {
    if (platform::Router* r = platform::routerOf(context)) r->go("/");
}

void DeadEndScreen::leave(Gtk::Widget& context) {
    if (canGoBack(context))
        goBack(context);
    else
        goHome(context);
}

DeadEndScreen::DeadEndScreen(Params p) : Gtk::Box(Gtk::ORIENTATION_VERTICAL), params_(std::move(p)) {
    set_name("dead-end-screen");
    bar_ = Gtk::make_managed<PageBar>(
        "", PageBar::Leading{.icon = [this] { return canGoBack(*this) ? "arrow_back" : "home_outlined"; },
                             .tooltip = [this] { return canGoBack(*this) ? "Back" : "Go home"; },
                             .visible = nullptr,
                             .onPressed = [this] { leave(*this); }});
    pack_start(*bar_, Gtk::PACK_SHRINK);
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    body_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    scroller->add(*body_);
    pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
    // What the body offers depends on whether there is a page to go back to.
    signal_map().connect([this] { build(); });
    build();
    show_all_children();
}

void DeadEndScreen::build() {
    if (state_) platform::discardChild(*body_, *state_);
    const bool back = canGoBack(*this);
    MEmptyState::Params s{.title = params_.title,
                          .message = params_.message,
                          .icon = params_.icon,
                          .actionLabel = params_.actionLabel.value_or("Go home"),
                          .onAction = params_.onAction ? params_.onAction : [this] { goHome(*this); },
                          .actionKey = "dead-end-primary",
                          .compact = false};
    if (back) {
        s.secondaryLabel = "Go back";
        s.onSecondary = [this] { goBack(*this); };
    }
    state_ = Gtk::make_managed<MEmptyState>(std::move(s));
    state_->set_vexpand(true);
    body_->pack_start(*state_, Gtk::PACK_EXPAND_WIDGET);
    state_->show_all();
}

Gtk::Widget* makeNotFoundPage() {
    auto* page = Gtk::make_managed<DeadEndScreen>(DeadEndScreen::Params{
        .title = "Page not found",
        .message = "This link doesn't lead anywhere in Quorvane. It may be mistyped, or the page may have moved.",
        .icon = "explore_off_outlined",
        .actionLabel = "Go home"});
    page->set_name("not-found-page");
    return page;
}

std::vector<platform::GoRoute> notFoundRoutes() {
    return {{.path = "/not-found",
             .name = "not-found",
             .builder = [](platform::RouteContext&, const platform::RouterState&) { return makeNotFoundPage(); }}};
}

ErrorScreen::ErrorScreen(Params p) : Gtk::Box(Gtk::ORIENTATION_VERTICAL), params_(std::move(p)) {
    set_name("error-screen");
    if (params_.error) logUiError(params_.error, "ErrorScreen");
    signal_map().connect([this] { build(); });
    build();
}

void ErrorScreen::update(Params p) {
    const bool another = p.error && p.error != params_.error;
    params_ = std::move(p);
    if (another) logUiError(params_.error, "ErrorScreen");
    build();
}

void ErrorScreen::build() {
    if (column_) platform::discardChild(*this, *column_);
    retry_ = back_ = home_ = nullptr;
    column_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    column_->set_halign(Gtk::ALIGN_CENTER);
    column_->set_valign(Gtk::ALIGN_CENTER);
    for (auto m : {&Gtk::Widget::set_margin_start, &Gtk::Widget::set_margin_end, &Gtk::Widget::set_margin_top,
                   &Gtk::Widget::set_margin_bottom})
        (column_->*m)(24);
    auto* icon = Gtk::make_managed<MIcon>("error_outline", 56);
    icon->get_style_context()->add_class("error-icon");
    icon->set_margin_bottom(16);
    column_->pack_start(*icon, Gtk::PACK_SHRINK);
    auto* title = centredLabel(params_.title, "text-title-large");
    title->set_margin_bottom(8);
    column_->pack_start(*title, Gtk::PACK_SHRINK);
    auto* message = centredLabel(params_.error ? userMessageFor(params_.error) : std::string(kGenericFallback),
                            "text-body-medium");
    message->get_style_context()->add_class("muted");
    column_->pack_start(*message, Gtk::PACK_SHRINK);
    const bool back = routerCanGoBack(*this);
    if (params_.onRetry) {
        retry_ = Gtk::make_managed<MButton>(MButton::Params{.label = "Retry",
                                                            .onPressed = params_.onRetry,
                                                            .icon = std::string("refresh"),
                                                            .key = "error-screen-retry"});
        retry_->set_halign(Gtk::ALIGN_CENTER);
        retry_->set_margin_top(20);
        column_->pack_start(*retry_, Gtk::PACK_SHRINK);
    }
    if (back) {
        back_ = Gtk::make_managed<MButton>(MButton::Params{.label = "Back",
                                                           .onPressed = [this] { routerGoBack(*this); },
                                                           .variant = MButtonVariant::tertiary,
                                                           .icon = std::string("arrow_back"),
                                                           .key = "error-screen-back"});
        back_->set_halign(Gtk::ALIGN_CENTER);
        back_->set_margin_top(retry_ ? 8 : 20);
        column_->pack_start(*back_, Gtk::PACK_SHRINK);
    } else if (!params_.onRetry && platform::routerOf(*this)) {
        home_ = Gtk::make_managed<MButton>(MButton::Params{.label = "Go home",
                                                           .onPressed = [this] { DeadEndScreen::goHome(*this); },
                                                           .variant = MButtonVariant::tertiary,
                                                           .icon = std::string("home_outlined"),
                                                           .key = "error-screen-home"});
        home_->set_halign(Gtk::ALIGN_CENTER);
        home_->set_margin_top(20);
        column_->pack_start(*home_, Gtk::PACK_SHRINK);
    }
    pack_start(*column_, Gtk::PACK_EXPAND_WIDGET);
    column_->show_all();
}

WaveIndicator::WaveIndicator(int size) {
    set_name("wave-indicator");
    set_size_request(size, size);
    set_halign(Gtk::ALIGN_CENTER);
    tick_ = gtk_widget_add_tick_callback(
        GTK_WIDGET(gobj()),
        [](GtkWidget* w, GdkFrameClock*, gpointer) -> gboolean {
            gtk_widget_queue_draw(w);
            return G_SOURCE_CONTINUE;
        },
        nullptr, nullptr);
}

WaveIndicator::~WaveIndicator() {
    // Destroyed by its container, the widget took its tick callback with it.
    if (tick_ && gobj()) gtk_widget_remove_tick_callback(GTK_WIDGET(gobj()), tick_);
}

std::vector<double> WaveIndicator::barHeights(double ms) {
    // Each bar rises and falls in the first half of its cycle, a tenth of a
    // cycle after the bar before it; the first bar leads.
    std::vector<double> out;
    for (int i = 0; i < 5; ++i) {
        const double phase = std::fmod(ms / 1200.0 - i * 0.1 + 5.0, 1.0);
        out.push_back(0.3 + 0.7 * (phase < 0.5 ? std::sin(M_PI * phase * 2) : 0.0));
    }
    return out;
}

bool WaveIndicator::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(gobj()));
    const gint64 now = clock ? gdk_frame_clock_get_frame_time(clock) : 0;
    if (!start_) start_ = now;
    const double ms = (now - start_) / 1000.0;
    const double w = get_allocated_width(), h = get_allocated_height();
    const double barW = w / 9.0;
    GdkRGBA color;
    gtk_style_context_get_color(gtk_widget_get_style_context(GTK_WIDGET(gobj())), GTK_STATE_FLAG_NORMAL, &color);
    cr->set_source_rgba(color.red, color.green, color.blue, color.alpha);
    auto heights = barHeights(ms);
    for (int i = 0; i < 5; ++i) {
        const double bh = heights[i] * h;
        cr->rectangle(barW * (2 * i), (h - bh) / 2, barW, bh);
    }
    cr->fill();
    return true;
}

LoadingScreen::LoadingScreen(std::optional<std::string> title, std::optional<std::string> subtitle)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    set_name("loading-screen");
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    column->set_halign(Gtk::ALIGN_CENTER);
    column->set_valign(Gtk::ALIGN_CENTER);
    auto* wave = Gtk::make_managed<WaveIndicator>(50);
    wave->get_style_context()->add_class("primary-tint");
    column->pack_start(*wave, Gtk::PACK_SHRINK);
    if (title) {
        auto* t = centredLabel(*title, nullptr);
        t->set_margin_top(20);
        column->pack_start(*t, Gtk::PACK_SHRINK);
    }
    if (subtitle) {
        auto* s = centredLabel(*subtitle, "text-body-small");
        s->set_margin_top(10);
        column->pack_start(*s, Gtk::PACK_SHRINK);
    }
    pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
    show_all_children();
}

}  // namespace quorvane
