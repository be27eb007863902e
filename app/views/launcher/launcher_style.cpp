#include "app/views/launcher/launcher_style.h"

#include <gtk/gtk.h>

#include <cmath>

#include "app/config/theme/theme_provider.h"
#include "app/views/auth/widgets/auth_styles.h"
#include "app/widgets/quorvane/accessibility.h"
#include "platform/async/best_effort.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/svg_path.h"

namespace quorvane {

namespace {

void setSource(const Cairo::RefPtr<Cairo::Context>& cr, Color c, double extraAlpha = 1.0) {
    cr->set_source_rgba(c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0, c.opacity() * extraAlpha);
}

constexpr double kPressedScale = 0.88;
constexpr auto kMotion = std::chrono::milliseconds(90);

}  // namespace

LauncherStyle LauncherStyle::fromTheme(const ColorScheme& s) {
    LauncherStyle st;
    st.accent = s.primary;
    st.onAccent = s.onPrimary;
    st.surface = s.surface;
    st.onSurface = s.onSurface;
    // A theme without the variant role leaves it transparent.
    st.muted = s.onSurfaceVariant.alpha() == 0 ? s.onSurface : s.onSurfaceVariant;
    st.tint = s.primary.withOpacity(0.06);
    st.border = s.primary.withOpacity(0.12);
    return st;
}

LauncherStyle LauncherStyle::of(Gtk::Widget& widget) {
    Brightness b = Brightness::light;
    if (platform::ProviderContainer* c = platform::ProviderScope::of(widget)) {
        platform::bestEffort("launcher theme read", [&] { b = platform::read(*c, currentThemeBrightnessProvider); });
    }
    return fromTheme(b == Brightness::dark ? ColorScheme::dark() : ColorScheme::light());
}

// ---------------------------------------------------------------------------
// Mark

const char* LauncherMark::toothPath() {
    return "M2 13.2c0-4.25 2.1-7.7 4.95-7.7 1.55 0 2.05 1 2.7 1s1.15-1 2.7-1c2.85 0 4.95 3.45 4.95 7.7 0 2.95-1.35 "
           "4.5-2.3 6.25-.7 1.3-.95 2.75-2.15 2.75-1.25 0-1.7-2.85-2.4-4.95-.22-.68-.4-1.02-.8-1.02s-.58.34-.8 "
           "1.02c-.7 2.1-1.15 4.95-2.4 4.95-1.2 0-1.45-1.45-2.15-2.75C3.35 17.7 2 16.15 2 13.2Z";
}
const char* LauncherMark::sparklePath() {
    return "M19.3 1c.4 2.35 1.65 3.6 4 4-2.35.4-3.6 1.65-4 4-.4-2.35-1.65-3.6-4-4 2.35-.4 3.6-1.65 4-4Z";
}

LauncherMark::LauncherMark(Color color, double size) : color_(color) {
    set_name("launcher-mark");
    setSize(size);
    set_halign(Gtk::ALIGN_CENTER);
    set_valign(Gtk::ALIGN_CENTER);
}

void LauncherMark::setColor(Color color) {
    if (color == color_) return;
    color_ = color;
    queue_draw();
}

void LauncherMark::setSize(double size) {
    const int s = static_cast<int>(std::lround(size));
    set_size_request(s, s);
}

void LauncherMark::paint(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height, Color color) {
    cr->save();
    const double k = scaleFor(width, height);
    cr->scale(k, k);
    // Both shapes in one fill, parsed again each time.
    cr->begin_new_path();
    platform::parseSvgPath(toothPath()).addTo(cr->cobj());
    platform::parseSvgPath(sparklePath()).addTo(cr->cobj());
    cr->set_antialias(Cairo::ANTIALIAS_DEFAULT);
    setSource(cr, color);
    cr->fill();
    cr->restore();
}

bool LauncherMark::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const int w = get_allocated_width(), h = get_allocated_height();
    cairo_t* c = cr->cobj();
    // Pressed, the mark shrinks: drawn directly while scaled.
    if (!platform::KeptSurface::paintsAsDrawn(c)) {
        paint(cr, w, h, color_);
        return true;
    }
    if (!kept_.fits(c, w, h) || keptColor_ != color_) {
        if (cairo_t* painting = kept_.remake(c, w, h)) {
            paint(Cairo::RefPtr<Cairo::Context>(new Cairo::Context(painting, true)), w, h, color_);
            keptColor_ = color_;
            ++marksMade_;
        }
    }
    if (kept_.empty()) paint(cr, w, h, color_);
    else kept_.paint(c, 0, 0);
    return true;
}

// ---------------------------------------------------------------------------
// Button

LauncherPill::LauncherPill(Params params) : params_(std::move(params)) {
    installScreenStyleOnce("launcher-pill",
                           "button.launcher-pill { padding: 0; border: none; min-width: 0; min-height: 0;"
                           " background: none; box-shadow: none; outline: none; }\n");
    get_style_context()->add_class("launcher-pill");
    set_relief(Gtk::RELIEF_NONE);
    set_can_focus(true);
    set_focus_on_click(false);
    const int tap = static_cast<int>(params_.style.tapTarget);
    set_size_request(tap, tap);
    diameter_ = params_.compact ? params_.style.compactPillSize : params_.style.pillSize;
    mark_ = Gtk::make_managed<LauncherMark>(params_.style.onAccent, params_.compact ? params_.style.compactMarkSize
                                                                                      : params_.style.markSize);
    markBin_ = Gtk::make_managed<platform::TransformBin>();
    markBin_->set_name("floating_launcher_pill_mark");
    markBin_->add(*mark_);
    markBin_->set_halign(Gtk::ALIGN_END);
    markBin_->set_valign(Gtk::ALIGN_END);
    add(*markBin_);
    setDiameter(diameter_);
    show_all_children();
    a11y::setName(*this, params_.semanticLabel);
    a11y::setExpanded(*this, params_.open);
    signal_state_flags_changed().connect([this](Gtk::StateFlags) { stateChanged(); });
}

LauncherPill::~LauncherPill() { lifetime_.end(); }

void LauncherPill::setDiameter(double d) {
    diameter_ = d;
    const double tap = params_.style.tapTarget;
    const double markSize = d < params_.style.pillSize ? params_.style.compactMarkSize : params_.style.markSize;
    mark_->setSize(markSize);
    // The mark sits in the middle of the circle, which keeps to the corner.
    const int gap = static_cast<int>(std::lround((d - markSize) / 2));
    markBin_->set_margin_end(gap);
    markBin_->set_margin_bottom(gap);
    (void)tap;
    queue_resize();
    queue_draw();
}

void LauncherPill::update(const LauncherStyle& style, bool open, bool compact) {
    const bool styleChanged = !(style == params_.style);
    params_.style = style;
    if (styleChanged) {
        mark_->setColor(style.onAccent);
        queue_draw();
    }
    if (open != params_.open) {
        params_.open = open;
        a11y::setExpanded(*this, open);
    }
    if (compact == params_.compact) return;
    params_.compact = compact;
    from_ = diameter_;
    to_ = compact ? style.compactPillSize : style.pillSize;
    platform::TweenOptions o;
    o.duration = kMotion;
    o.curve = platform::Curve::easeOut;
    o.reducedMotion = platform::reducedMotionFor(*this);
    size_.start(o, [this](double t) { setDiameter(platform::lerp(from_, to_, t)); }).ignore();
}

Gdk::Rectangle LauncherPill::circle() const {
    const int w = get_allocated_width(), h = get_allocated_height();
    const int d = static_cast<int>(std::lround(diameter_));
    return Gdk::Rectangle(w - d, h - d, d, d);
}

void LauncherPill::on_size_allocate(Gtk::Allocation& allocation) {
    Gtk::Button::on_size_allocate(allocation);
    // The shadow and the focus ring are drawn outside the tap square.
    Gtk::Allocation clip = allocation;
    const int out = 16;
    clip.set_x(clip.get_x() - out);
    clip.set_y(clip.get_y() - out);
    clip.set_width(clip.get_width() + 2 * out);
    clip.set_height(clip.get_height() + 2 * out);
    set_clip(clip);
}

bool LauncherPill::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    // The disc's drawing reaches as far out as the clip set at allocation.
    constexpr int out = 16;
    const int w = get_allocated_width(), h = get_allocated_height();
    cairo_t* c = cr->cobj();
    const bool same = kept_.fits(c, w + 2 * out, h + 2 * out) && keptDiameter_ == diameter_ &&
                      keptFocused_ == focused_ && keptStyle_ == params_.style;
    if (!same) {
        if (cairo_t* painting = kept_.remake(c, w + 2 * out, h + 2 * out)) {
            auto disc = Cairo::RefPtr<Cairo::Context>(new Cairo::Context(painting, true));
            disc->translate(out, out);
            drawDisc(disc);
            keptDiameter_ = diameter_;
            keptFocused_ = focused_;
            keptStyle_ = params_.style;
            ++discsMade_;
        }
    }
    if (kept_.empty()) drawDisc(cr);
    else kept_.paint(c, -out, -out);
    propagate_draw(*markBin_, cr);
    return true;
}

void LauncherPill::drawDisc(const Cairo::RefPtr<Cairo::Context>& cr) const {
    const auto& st = params_.style;
    const Gdk::Rectangle c = circle();
    const double r = c.get_width() / 2.0;
    const double cx = c.get_x() + r, cy = c.get_y() + r;
    // A soft shadow below: rings of falling opacity.
    const int steps = 8;
    for (int i = steps; i >= 1; --i) {
        const double grow = st.pillShadow.blur / 4.0 * i / steps;
        cr->begin_new_path();
        cr->arc(cx + st.pillShadow.dx, cy + st.pillShadow.dy / 2.0, r + grow, 0, 2 * M_PI);
        setSource(cr, st.pillShadow.color, 0.18 / steps * (steps - i + 1));
        cr->fill();
    }
    cr->begin_new_path();
    cr->arc(cx, cy, r, 0, 2 * M_PI);
    setSource(cr, st.accent);
    cr->fill_preserve();
    cr->set_line_width(1);
    setSource(cr, st.pillBorder);
    cr->stroke();
    if (focused_) {
        cr->begin_new_path();
        cr->arc(cx, cy, r + 4 - st.focusRingWidth / 2.0, 0, 2 * M_PI);
        cr->set_line_width(st.focusRingWidth);
        setSource(cr, st.focusRing);
        cr->stroke();
    }
}

void LauncherPill::on_clicked() {
    if (params_.onTap) params_.onTap();
}

void LauncherPill::stateChanged() {
    const auto flags = get_state_flags();
    const bool focused = (flags & Gtk::STATE_FLAG_FOCUSED) == Gtk::STATE_FLAG_FOCUSED && has_visible_focus();
    const bool pressed = (flags & Gtk::STATE_FLAG_ACTIVE) == Gtk::STATE_FLAG_ACTIVE;
    if (focused != focused_) {
        focused_ = focused;
        queue_draw();
    }
    if (pressed != pressed_) {
        pressed_ = pressed;
        platform::TweenOptions o;
        o.duration = kMotion;
        o.curve = platform::Curve::easeOut;
        o.reducedMotion = platform::reducedMotionFor(*this);
        // Press feedback stays under reduced motion.
        o.animateUnderReducedMotion = true;
        platform::DrawTransform t;
        t.scale = pressed ? kPressedScale : 1.0;
        markBin_->animateTo(t, o).ignore();
        markBin_->set_name(pressed ? "floating_launcher_pill_pressed" : "floating_launcher_pill_mark");
    }
}

// ---------------------------------------------------------------------------
// Scrolling

void CompactFlag::set(bool v) {
    if (v == value_) return;
    value_ = v;
    listeners_.notify();
}

std::function<void()> CompactFlag::listen(std::function<void()> f) { return listeners_.add(std::move(f)); }

namespace {
GQuark observerQuark() {
    static GQuark q = g_quark_from_static_string("quorvane-launcher-scroll-observer");
    return q;
}
}  // namespace

LauncherScrollObserver::LauncherScrollObserver(Gtk::Widget& child) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    set_name("launcher-scroll-observer");
    set_hexpand(true);
    set_vexpand(true);
    pack_start(child, Gtk::PACK_EXPAND_WIDGET);
    child.show();
    g_object_set_qdata(G_OBJECT(gobj()), observerQuark(), this);
    // Sees each scroll on its way to the widget under the pointer and lets
    // it go on.
    hook_ = g_signal_add_emission_hook(
        g_signal_lookup("scroll-event", GTK_TYPE_WIDGET), 0,
        +[](GSignalInvocationHint*, guint, const GValue* params, gpointer data) -> gboolean {
            auto* self = static_cast<LauncherScrollObserver*>(data);
            auto* widget = GTK_WIDGET(g_value_get_object(&params[0]));
            auto* event = static_cast<GdkEvent*>(g_value_get_boxed(&params[1]));
            if (!event || gtk_get_event_widget(event) != widget) return TRUE;
            if (widget != GTK_WIDGET(self->gobj()) && !gtk_widget_is_ancestor(widget, GTK_WIDGET(self->gobj())))
                return TRUE;
            GdkScrollDirection dir;
            double dx = 0, dy = 0;
            if (gdk_event_get_scroll_direction(event, &dir)) {
                if (dir == GDK_SCROLL_DOWN || dir == GDK_SCROLL_RIGHT) self->compact_->set(true);
                if (dir == GDK_SCROLL_UP || dir == GDK_SCROLL_LEFT) self->compact_->set(false);
            } else if (gdk_event_get_scroll_deltas(event, &dx, &dy)) {
                const double d = std::abs(dy) >= std::abs(dx) ? dy : dx;
                if (d > 0) self->compact_->set(true);
                if (d < 0) self->compact_->set(false);
            }
            return TRUE;
        },
        this, nullptr);
}

LauncherScrollObserver::~LauncherScrollObserver() {
    g_signal_remove_emission_hook(g_signal_lookup("scroll-event", GTK_TYPE_WIDGET), hook_);
}

std::shared_ptr<CompactFlag> LauncherScrollObserver::maybeOf(Gtk::Widget& widget) {
    for (GtkWidget* w = widget.gobj(); w; w = gtk_widget_get_parent(w))
        if (auto* o = static_cast<LauncherScrollObserver*>(g_object_get_qdata(G_OBJECT(w), observerQuark())))
            return o->compact_;
    return nullptr;
}

}  // namespace quorvane
