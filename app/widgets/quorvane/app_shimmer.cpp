#include "app/widgets/quorvane/app_shimmer.h"

#include <cairomm/context.h>
#include <glibmm/main.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include <cmath>
#include <set>
#include <vector>

#include "app/config/theme/theme_style.h"
#include "app/widgets/quorvane/accessibility.h"

namespace quorvane {

namespace {
void setSource(const Cairo::RefPtr<Cairo::LinearGradient>& g, double offset, Color c) {
    g->add_color_stop_rgba(offset, c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0, c.alpha() / 255.0);
}
void fill(const Cairo::RefPtr<Cairo::Context>& cr, Color c) {
    cr->set_source_rgba(c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0, c.alpha() / 255.0);
}
}  // namespace

AppShimmer::AppShimmer(Gtk::Widget* child, bool twoColour)
    : Glib::ObjectBase("QuorvaneAppShimmer"), twoColour_(twoColour) {
    set_has_window(false);
    get_style_context()->add_class("app-shimmer");
    if (child) {
        add(*child);
        child->show();
    }
    setAnimated(true);
}

namespace {

// The shimmers shown, all moved on by one timer; it runs while there is one.
struct ShimmerClock {
    std::set<AppShimmer*> shown;
    sigc::connection timer;
    gint64 start = -1;
};
ShimmerClock& shimmerClock() {
    static ShimmerClock clock;
    return clock;
}

}  // namespace

AppShimmer::~AppShimmer() { leave(); }

void AppShimmer::setAnimated(bool on) {
    animated_ = on;
    if (!on) leave();
    else if (get_mapped()) join();
}

void AppShimmer::join() {
    if (joined_) return;
    joined_ = true;
    ShimmerClock& clock = shimmerClock();
    clock.shown.insert(this);
    if (clock.timer.connected()) return;
    if (clock.start < 0) clock.start = g_get_monotonic_time();
    const auto interval = std::chrono::duration_cast<std::chrono::milliseconds>(kPeriod).count() / kStepsPerSweep;
    clock.timer = Glib::signal_timeout().connect(
        [] {
            const gint64 now = g_get_monotonic_time();
            // A copy: a redraw may end a shimmer.
            const std::vector<AppShimmer*> shown(shimmerClock().shown.begin(), shimmerClock().shown.end());
            for (AppShimmer* s : shown)
                if (shimmerClock().shown.count(s)) s->step(now);
            return true;
        },
        static_cast<unsigned>(interval));
}

void AppShimmer::leave() {
    if (!joined_) return;
    joined_ = false;
    ShimmerClock& clock = shimmerClock();
    clock.shown.erase(this);
    if (clock.shown.empty()) clock.timer.disconnect();
}

void AppShimmer::step(gint64 now) {
    const double period = std::chrono::duration_cast<std::chrono::microseconds>(kPeriod).count();
    const double next =
        std::floor(std::fmod(static_cast<double>(now - shimmerClock().start) / period, 1.0) * kStepsPerSweep) /
        kStepsPerSweep;
    if (next == phase_) return;
    phase_ = next;
    queue_draw();
}

void AppShimmer::on_map() {
    Gtk::Bin::on_map();
    if (animated_) join();
}

void AppShimmer::on_unmap() {
    leave();
    Gtk::Bin::on_unmap();
}

void AppShimmer::setPhase(double p) {
    phase_ = p - std::floor(p);
    queue_draw();
}

ShimmerGradient AppShimmer::gradientOf(const Gtk::Widget& w) {
    const AppColors c = AppColorsContext::appColors(w);
    return ShimmerGradient{c.shimmerBase, c.shimmerHighlight, {0.1, 0.3, 0.4}};
}

void AppShimmer::get_preferred_width_vfunc(int& minimum, int& natural) const {
    minimum = natural = 0;
    if (auto* c = get_child()) c->get_preferred_width(minimum, natural);
}
void AppShimmer::get_preferred_height_vfunc(int& minimum, int& natural) const {
    minimum = natural = 0;
    if (auto* c = get_child()) c->get_preferred_height(minimum, natural);
}
void AppShimmer::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
    minimum = natural = 0;
    if (auto* c = get_child()) c->get_preferred_height_for_width(width, minimum, natural);
}
void AppShimmer::on_style_updated() {
    Gtk::Bin::on_style_updated();
    mask_.clear();
}

void AppShimmer::on_size_allocate(Gtk::Allocation& a) {
    if (a.get_width() != get_allocated_width() || a.get_height() != get_allocated_height()) mask_.clear();
    set_allocation(a);
    if (auto* c = get_child()) c->size_allocate(a);
}

bool AppShimmer::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    Gtk::Widget* child = get_child();
    if (!child) return false;
    const double w = get_allocated_width(), h = get_allocated_height();
    // The child's shapes become the mask; the gradient is what shows.
    if (!mask_) {
        mask_ = Cairo::Surface::create(cr->get_target(), Cairo::CONTENT_COLOR_ALPHA, static_cast<int>(w),
                                       static_cast<int>(h));
        auto shapes = Cairo::Context::create(mask_);
        propagate_draw(*child, shapes);
    }
    const ShimmerGradient g = gradientOf(*this);
    const double shift = (phase_ * 2.0 - 1.0) * w;  // sweeps from left to right
    auto gradient = Cairo::LinearGradient::create(shift, 0, shift + w, h);
    if (twoColour_) {
        setSource(gradient, 0.0, g.base);
        setSource(gradient, 1.0, g.highlight);
    } else {
        setSource(gradient, g.stops[0], g.base);
        setSource(gradient, g.stops[1], g.highlight);
        setSource(gradient, g.stops[2], g.base);
    }
    gradient->set_extend(Cairo::EXTEND_PAD);
    cr->set_source(gradient);
    cr->mask(mask_, 0, 0);
    return true;
}

AppTextShimmer::AppTextShimmer() : AppShimmer(Gtk::make_managed<Gtk::Label>("Loading..."), true) {
    get_style_context()->add_class("text-body-small");
    a11y::setName(*this, "Loading...");
}

FeedImageShimmer::FeedImageShimmer() : AppShimmer(Gtk::make_managed<SkeletonShape>(1, 1, 0)) {
    set_hexpand(true);
    set_vexpand(true);
    if (auto* c = get_child()) {
        c->set_hexpand(true);
        c->set_vexpand(true);
    }
    a11y::exclude(*this);
}

SkeletonShape::SkeletonShape(int width, int height, double radius)
    : Glib::ObjectBase("QuorvaneSkeletonShape"), width_(width), height_(height), radius_(radius) {
    set_has_window(false);
    a11y::exclude(*this);
}

void SkeletonShape::get_preferred_width_vfunc(int& minimum, int& natural) const { minimum = natural = width_; }
void SkeletonShape::get_preferred_height_vfunc(int& minimum, int& natural) const { minimum = natural = height_; }

bool SkeletonShape::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double w = get_allocated_width(), h = get_allocated_height();
    const double r = std::min({radius_, w / 2, h / 2});
    cr->begin_new_sub_path();
    cr->arc(w - r, r, r, -M_PI / 2, 0);
    cr->arc(w - r, h - r, r, 0, M_PI / 2);
    cr->arc(r, h - r, r, M_PI / 2, M_PI);
    cr->arc(r, r, r, M_PI, 3 * M_PI / 2);
    cr->close_path();
    fill(cr, AppColorsContext::appColors(*this).shimmerBase);
    cr->fill();
    return true;
}

}  // namespace quorvane
