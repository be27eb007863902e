#include "platform/ui/pull_to_refresh.h"

#include <atk/atk.h>
#include <gtk/gtk.h>
#include <gtkmm/bin.h>
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/viewport.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cmath>

#include "platform/async/developer_lines.h"
#include "platform/ui/desktop_preferences.h"
#include "platform/ui/input_observer.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/ui_styles.h"
#include "platform/async/lifetime.h"

namespace platform {
namespace {
constexpr int kIndicatorSize = 40;
constexpr int kRestingTop = 16;
constexpr double kStrokeWidth = 2.5;
// A pull moves the indicator at half the finger's speed.
constexpr double kResistance = 0.5;

void ensureRefreshStyles() {
    static bool done = false;
    if (done) return;
    done = addFallbackStyles(
        ".quorvane-refresh-indicator { background-color: @theme_base_color;"
        "  border-radius: 20px; border: 1px solid alpha(@theme_fg_color, 0.12);"
        "  box-shadow: 0 1px 3px alpha(black, 0.3); }\n");
}

// The layer of an OverlayHost that `widget` sits in, or null when it sits
// in a host's main content (or in no host).
Gtk::Widget* layerOf(Gtk::Widget* widget) {
    for (Gtk::Widget* w = widget; w; w = w->get_parent()) {
        auto* host = dynamic_cast<OverlayHost*>(w->get_parent());
        if (host && host->get_child() != w) return w;
    }
    return nullptr;
}

bool isShortcut(const InputEvent& e) {
    unsigned mods = e.modifiers & (GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK);
    if (e.keyval == GDK_KEY_F5) return mods == 0;
    return (e.keyval == GDK_KEY_r || e.keyval == GDK_KEY_R) && mods == GDK_CONTROL_MASK;
}

// Centres its child, at most `maxWidth` wide, inside padding, and takes all
// the height it is given.
class CentredBin : public Gtk::Bin {
public:
    CentredBin(int maxWidth, int padding) : maxWidth_(maxWidth), padding_(padding) {}

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }
    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        minimum = natural = 2 * padding_;
        if (const Gtk::Widget* child = get_child(); child && child->get_visible()) {
            int m = 0, n = 0;
            child->get_preferred_width(m, n);
            minimum += std::min(m, maxWidth_);
            natural += std::min(n, maxWidth_);
        }
    }
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override {
        minimum = natural = 2 * padding_;
        if (const Gtk::Widget* child = get_child(); child && child->get_visible()) {
            int m = 0, n = 0;
            child->get_preferred_height_for_width(childWidth(width), m, n);
            minimum += m;
            natural += n;
        }
    }
    void get_preferred_height_vfunc(int& minimum, int& natural) const override {
        int m = 0, n = 0;
        get_preferred_width_vfunc(m, n);
        get_preferred_height_for_width_vfunc(n, minimum, natural);
    }
    void get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const override {
        get_preferred_width_vfunc(minimum, natural);
    }
    void on_size_allocate(Gtk::Allocation& allocation) override {
        set_allocation(allocation);
        Gtk::Widget* child = get_child();
        if (!child || !child->get_visible()) return;
        int width = childWidth(allocation.get_width());
        int m = 0, n = 0;
        child->get_preferred_height_for_width(width, m, n);
        int room = std::max(0, allocation.get_height() - 2 * padding_);
        int height = std::max(m, std::min(n, room));
        Gtk::Allocation inner(allocation.get_x() + (allocation.get_width() - width) / 2,
                              allocation.get_y() + std::max(padding_, (allocation.get_height() - height) / 2), width,
                              height);
        child->size_allocate(inner);
    }

private:
    int childWidth(int width) const { return std::max(0, std::min(width - 2 * padding_, maxWidth_)); }
    int maxWidth_;
    int padding_;
};
}  // namespace

struct PullToRefresh::Impl {
    PullToRefresh* self = nullptr;
    Gtk::ScrolledWindow* scrolled = nullptr;
    std::function<Future<void>()> onRefresh;
    Gtk::EventBox* indicator = nullptr;
    Gtk::DrawingArea* arc = nullptr;
    guint spin = 0;   // the tick callback turning the ring while it runs
    double turn = 0;  // radians
    std::unique_ptr<InputObserver> keys;
    Gtk::Window* keysWindow = nullptr;
    std::optional<Promise<void>> running;
    double pull = 0;
    WidgetLifetime lifetime;
    // Handlers that reach this object through widgets which may outlive it
    // (an unmanaged wrapper is destroyed after its members).
    std::vector<sigc::connection> handlers;

    void showState() {
        bool refreshing = running.has_value();
        bool pulling = !refreshing && pull > 0;
        indicator->set_visible(refreshing || pulling);
        if (refreshing && !spin && !reducedMotionNow()) {
            spin = gtk_widget_add_tick_callback(
                GTK_WIDGET(arc->gobj()),
                +[](GtkWidget* w, GdkFrameClock* clock, gpointer data) -> gboolean {
                    auto* impl = static_cast<Impl*>(data);
                    impl->turn = std::fmod(gdk_frame_clock_get_frame_time(clock) / 1e6 * 1.5 * M_PI, 2 * M_PI);
                    gtk_widget_queue_draw(w);
                    return G_SOURCE_CONTINUE;
                },
                this, nullptr);
        } else if (!refreshing && spin) {
            gtk_widget_remove_tick_callback(GTK_WIDGET(arc->gobj()), spin);
            spin = 0;
        }
        int top = refreshing ? kRestingTop
                             : static_cast<int>(std::min(pull, kTriggerDistance * 1.5)) - kIndicatorSize + kRestingTop;
        indicator->set_margin_top(std::max(0, top));
        arc->queue_draw();
    }

    // The indicator's accessible face: a progress bar named for what it
    // shows, so a screen reader hears that the list is refreshing.
    void describe() {
        AtkObject* accessible = gtk_widget_get_accessible(GTK_WIDGET(indicator->gobj()));
        atk_object_set_name(accessible, running ? "Refreshing" : "Pull to refresh");
        if (running) g_signal_emit_by_name(accessible, "visible-data-changed");
    }

    // Smooth scrolling of a touchpad while the content sits at its top.
    bool onScroll(GdkEventScroll* event) {
        if (event->direction != GDK_SCROLL_SMOOTH || running) return false;
        double dx = 0, dy = 0;
        gdk_event_get_scroll_deltas(reinterpret_cast<GdkEvent*>(event), &dx, &dy);
        bool stop = gdk_event_is_scroll_stop_event(reinterpret_cast<GdkEvent*>(event));
        auto adjustment = scrolled->get_vadjustment();
        bool atTop = adjustment->get_value() <= adjustment->get_lower() + 0.5;
        // Only fingers on a touchpad pull: a wheel sends no end of its turning.
        GdkDevice* source = gdk_event_get_source_device(reinterpret_cast<GdkEvent*>(event));
        bool touchpad = source && gdk_device_get_source(source) == GDK_SOURCE_TOUCHPAD;
        if (pull <= 0 && !(touchpad && atTop && dy < 0)) return false;
        // The same unit GTK scrolls by, so the pull keeps pace with the content.
        double unit = std::pow(std::max(1.0, adjustment->get_page_size()), 2.0 / 3.0);
        pull = std::max(0.0, pull - dy * unit * kResistance);
        if (stop)
            release();
        else
            showState();
        return true;
    }

    void release() {
        bool far = pull >= kTriggerDistance;
        pull = 0;
        if (far)
            self->refresh().ignore();
        else
            showState();
    }

    void watchKeys() {
        auto* window = dynamic_cast<Gtk::Window*>(self->get_toplevel());
        if (window == keysWindow) return;
        keys.reset();
        keysWindow = window;
        if (!window) return;
        keys = std::make_unique<InputObserver>(*window, lifetime.guard([this](const InputEvent& e) {
            if (e.kind == InputEvent::Kind::keyPress && isShortcut(e) && takesShortcut()) self->refresh().ignore();
        }));
    }

    // On screen, and not under a dialog or sheet that has the focus; when
    // the focus is inside another pull-to-refresh, that one refreshes.
    bool takesShortcut() const {
        if (!self->get_is_drawable() || !keysWindow) return false;
        Gtk::Widget* focus = keysWindow->get_focus();
        Gtk::Widget* mine = layerOf(self);
        if (!focus) {
            OverlayHost* host = OverlayHost::nearest(*self);
            return mine || !host || host->layerCount() == 0;
        }
        if (layerOf(focus) != mine) return false;
        for (Gtk::Widget* w = focus; w; w = w->get_parent())
            if (auto* other = dynamic_cast<PullToRefresh*>(w)) return other == self;
        return true;
    }
};

PullToRefresh::PullToRefresh(Gtk::ScrolledWindow& scrolled, std::function<Future<void>()> onRefresh)
    : impl_(std::make_unique<Impl>()) {
    ensureRefreshStyles();
    Impl* impl = impl_.get();
    impl->self = this;
    impl->scrolled = &scrolled;
    impl->onRefresh = std::move(onRefresh);
    add(scrolled);

    impl->indicator = Gtk::make_managed<Gtk::EventBox>();
    impl->indicator->get_style_context()->add_class("quorvane-refresh-indicator");
    impl->indicator->set_size_request(kIndicatorSize, kIndicatorSize);
    impl->indicator->set_halign(Gtk::ALIGN_CENTER);
    impl->indicator->set_valign(Gtk::ALIGN_START);
    impl->indicator->set_no_show_all(true);
    atk_object_set_role(gtk_widget_get_accessible(GTK_WIDGET(impl->indicator->gobj())), ATK_ROLE_PROGRESS_BAR);
    impl->arc = Gtk::make_managed<Gtk::DrawingArea>();
    impl->arc->set_size_request(kIndicatorSize, kIndicatorSize);
    impl->handlers.push_back(impl->arc->signal_draw().connect([impl](const Cairo::RefPtr<Cairo::Context>& cr) {
        auto style = impl->arc->get_style_context();
        Gdk::RGBA colour;
        if (!style->lookup_color("theme_selected_bg_color", colour)) colour = style->get_color(style->get_state());
        double c = kIndicatorSize / 2.0;
        double start = -M_PI / 2, sweep = 1.5 * M_PI, alpha = 1.0;
        if (impl->running) {
            start += impl->turn;
        } else {
            // The ring fills as the pull nears the distance that refreshes.
            double progress = std::min(1.0, impl->pull / kTriggerDistance);
            sweep = progress * 1.6 * M_PI;
            alpha = progress < 1 ? 0.6 : 1.0;
        }
        cr->set_source_rgba(colour.get_red(), colour.get_green(), colour.get_blue(), alpha);
        cr->set_line_width(kStrokeWidth);
        cr->set_line_cap(Cairo::LINE_CAP_ROUND);
        cr->arc(c, c, c - 11, start, start + sweep);
        cr->stroke();
        return true;
    }));
    impl->arc->show();
    impl->indicator->add(*impl->arc);
    add_overlay(*impl->indicator);
    set_overlay_pass_through(*impl->indicator, true);
    impl->describe();

    scrolled.add_events(Gdk::SMOOTH_SCROLL_MASK | Gdk::SCROLL_MASK);
    impl->handlers.push_back(scrolled.signal_scroll_event().connect(sigc::mem_fun(*impl, &Impl::onScroll), false));
    // Touch and kinetic scrolling pulled past the top.
    impl->handlers.push_back(scrolled.signal_edge_overshot().connect([impl](Gtk::PositionType pos) {
        if (pos == Gtk::POS_TOP && !impl->running) impl->self->refresh().ignore();
    }));
    impl->handlers.push_back(signal_hierarchy_changed().connect([impl](Gtk::Widget*) { impl->watchKeys(); }));
}

PullToRefresh::~PullToRefresh() {
    for (auto& handler : impl_->handlers) handler.disconnect();
    impl_->lifetime.end();
    impl_->keys.reset();
}

Future<void> PullToRefresh::refresh() {
    Impl* impl = impl_.get();
    if (impl->running) return impl->running->future();
    Promise<void> done;
    impl->running = done;
    impl->pull = 0;
    impl->showState();
    impl->describe();
    // Taken before the refresh starts: what it runs may destroy this control.
    auto alive = impl->lifetime.token();
    const auto onRefresh = impl->onRefresh;
    Future<void> work;
    try {
        work = onRefresh ? onRefresh() : Future<void>::ready({});
    } catch (...) {
        work = Future<void>::failed(std::current_exception());
    }
    work.onResult([impl, alive, done](const std::monostate*, std::exception_ptr error) mutable {
        if (alive) {
            impl->running.reset();
            impl->showState();
            impl->describe();
        }
        if (error) {
            DeveloperLines::write("[ui] a refresh failed");
            done.setError(error);
        } else {
            done.setValue();
        }
    });
    return done.future();
}

bool PullToRefresh::isRefreshing() const { return impl_->running.has_value(); }
double PullToRefresh::pullDistance() const { return impl_->pull; }
Gtk::ScrolledWindow& PullToRefresh::scrolled() { return *impl_->scrolled; }

Gtk::ScrolledWindow& makeCenteredScrollable(Gtk::Widget& child) {
    auto* scrolled = Gtk::make_managed<Gtk::ScrolledWindow>();
    scrolled->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    auto* viewport = Gtk::make_managed<Gtk::Viewport>(scrolled->get_hadjustment(), scrolled->get_vadjustment());
    viewport->set_shadow_type(Gtk::SHADOW_NONE);
    auto* bin = Gtk::make_managed<CentredBin>(420, 32);
    bin->add(child);
    viewport->add(*bin);
    scrolled->add(*viewport);
    return *scrolled;
}

}  // namespace platform
