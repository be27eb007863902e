#include "app/widgets/quorvane/app_shimmer.h"

#include <cairomm/context.h>
#include <glibmm/main.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>
#include <vector>

#include "app/config/theme/theme_style.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_tappable.h"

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

namespace {

// The sweep's gradient over three widths of a shimmer, drawn once for a size
// and colours: each step paints the part of it under the shapes. Working a
// gradient out at every pixel of every frame costs the display server far
// more than copying one.
struct ShimmerSweep {
    int width = 0, height = 0;
    bool twoColour = false;
    ShimmerGradient gradient;
    cairo_surface_type_t target{};
    Cairo::RefPtr<Cairo::Surface> surface;

    bool sameAs(const ShimmerSweep& o) const {
        return width == o.width && height == o.height && twoColour == o.twoColour && target == o.target &&
               gradient.base == o.gradient.base && gradient.highlight == o.gradient.highlight &&
               std::equal(std::begin(gradient.stops), std::end(gradient.stops), std::begin(o.gradient.stops));
    }
};

Cairo::RefPtr<Cairo::Surface> shimmerSweepFor(const Cairo::RefPtr<Cairo::Surface>& target, int w, int h,
                                              const ShimmerGradient& g, bool twoColour) {
    // The few sizes a screen of placeholders has, the last used at the back.
    static std::vector<ShimmerSweep> kept;
    ShimmerSweep want;
    want.width = w;
    want.height = h;
    want.twoColour = twoColour;
    want.gradient = g;
    want.target = cairo_surface_get_type(target->cobj());
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        if (!it->sameAs(want)) continue;
        std::rotate(it, it + 1, kept.end());
        return kept.back().surface;
    }
    want.surface = Cairo::Surface::create(target, Cairo::CONTENT_COLOR_ALPHA, 3 * w, h);
    auto painting = Cairo::Context::create(want.surface);
    // The gradient of a sweep at its middle step, a width in.
    auto gradient = Cairo::LinearGradient::create(w, 0, 2 * w, h);
    if (twoColour) {
        setSource(gradient, 0.0, g.base);
        setSource(gradient, 1.0, g.highlight);
    } else {
        setSource(gradient, g.stops[0], g.base);
        setSource(gradient, g.stops[1], g.highlight);
        setSource(gradient, g.stops[2], g.base);
    }
    gradient->set_extend(Cairo::EXTEND_PAD);
    painting->set_source(gradient);
    painting->paint();
    constexpr std::size_t kKeptSweeps = 6;
    if (kept.size() >= kKeptSweeps) kept.erase(kept.begin());
    kept.push_back(want);
    return want.surface;
}

}  // namespace

bool AppShimmer::drawShapes(const Cairo::RefPtr<Cairo::Context>& cr) {
    Gtk::Widget* child = get_child();
    if (!child) return false;
    propagate_draw(*child, cr);
    return true;
}

bool AppShimmer::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const int w = get_allocated_width(), h = get_allocated_height();
    if (w <= 0 || h <= 0) return true;
    // The shapes become the mask (only their coverage counts); the gradient
    // is what shows.
    if (!fillsBox_ && !mask_) {
        auto mask = Cairo::Surface::create(cr->get_target(), Cairo::CONTENT_ALPHA, w, h);
        auto shapes = Cairo::Context::create(mask);
        if (!drawShapes(shapes)) return false;
        mask_ = mask;
    }
    auto sweep = shimmerSweepFor(cr->get_target(), w, h, gradientOf(*this), twoColour_);
    // Sweeps from left to right: the gradient starts `shift` from the left
    // edge, whole pixels so that the copy needs no filtering.
    const double shift = std::lround((phase_ * 2.0 - 1.0) * w);
    if (fillsBox_) {
        cr->set_source(sweep, shift - w, 0);
        cr->rectangle(0, 0, w, h);
        cr->fill();
        return true;
    }
    cr->set_source(sweep, shift - w, 0);
    cr->mask(mask_, 0, 0);
    return true;
}

AppTextShimmer::AppTextShimmer() : AppShimmer(Gtk::make_managed<Gtk::Label>("Loading..."), true) {
    get_style_context()->add_class("text-body-small");
    a11y::setName(*this, "Loading...");
}

FeedImageShimmer::FeedImageShimmer() {
    setFillsBox(true);
    set_hexpand(true);
    set_vexpand(true);
    a11y::exclude(*this);
}

// At least a pixel, as the one-pixel shape it once held asked.
void FeedImageShimmer::get_preferred_width_vfunc(int& minimum, int& natural) const { minimum = natural = 1; }
void FeedImageShimmer::get_preferred_height_vfunc(int& minimum, int& natural) const { minimum = natural = 1; }
void FeedImageShimmer::get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const {
    minimum = natural = 1;
}

SkeletonShape::SkeletonShape(int width, int height, double radius)
    : Glib::ObjectBase("QuorvaneSkeletonShape"), width_(width), height_(height), radius_(radius) {
    set_has_window(false);
    a11y::exclude(*this);
}

void SkeletonShape::get_preferred_width_vfunc(int& minimum, int& natural) const { minimum = natural = width_; }
void SkeletonShape::get_preferred_height_vfunc(int& minimum, int& natural) const { minimum = natural = height_; }

namespace {

constexpr int kSkeletonBarsWidth = 96;
constexpr int kSkeletonBarsHeight = 10 + 4 + 8;

}  // namespace

bool SkeletonShape::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    roundedRectPath(cr, 0, 0, get_allocated_width(), get_allocated_height(), radius_);
    fill(cr, AppColorsContext::appColors(*this).shimmerBase);
    cr->fill();
    return true;
}

SkeletonMemberRow::SkeletonMemberRow(int side, double radius)
    : Glib::ObjectBase("QuorvaneSkeletonMemberRow"), side_(side), radius_(radius) {
    set_has_window(false);
}

void SkeletonMemberRow::get_preferred_width_vfunc(int& minimum, int& natural) const {
    minimum = natural = widthFor(side_);
}
void SkeletonMemberRow::get_preferred_height_vfunc(int& minimum, int& natural) const {
    minimum = natural = heightFor(side_);
}

void SkeletonMemberRow::paint(const Cairo::RefPtr<Cairo::Context>& cr, int side, double radius, int h, Color color) {
    // The disc takes the row's height, as a shape in a row box would.
    roundedRectPath(cr, 0, 0, side, h, radius);
    const int x = side + 8, y = (h - kSkeletonBarsHeight) / 2;
    roundedRectPath(cr, x, y, kSkeletonBarsWidth, 10, 4);
    roundedRectPath(cr, x, y + 14, kSkeletonBarsWidth, 8, 4);
    fill(cr, color);
    cr->fill();
}

int SkeletonMemberRow::widthFor(int side) { return side + 8 + kSkeletonBarsWidth; }
int SkeletonMemberRow::heightFor(int side) { return std::max(side, kSkeletonBarsHeight); }

bool SkeletonMemberRow::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    paint(cr, side_, radius_, get_allocated_height(), AppColorsContext::appColors(*this).shimmerBase);
    return true;
}

MemberRowShimmer::MemberRowShimmer(int side, double radius)
    : Glib::ObjectBase("QuorvaneMemberRowShimmer"), side_(side), radius_(radius) {}

bool MemberRowShimmer::drawShapes(const Cairo::RefPtr<Cairo::Context>& cr) {
    SkeletonMemberRow::paint(cr, side_, radius_, get_allocated_height(), AppColorsContext::appColors(*this).shimmerBase);
    return true;
}

void MemberRowShimmer::get_preferred_width_vfunc(int& minimum, int& natural) const {
    minimum = natural = SkeletonMemberRow::widthFor(side_);
}
void MemberRowShimmer::get_preferred_height_vfunc(int& minimum, int& natural) const {
    minimum = natural = SkeletonMemberRow::heightFor(side_);
}
void MemberRowShimmer::get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const {
    minimum = natural = SkeletonMemberRow::heightFor(side_);
}

}  // namespace quorvane
