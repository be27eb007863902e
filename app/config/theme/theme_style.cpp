#include "app/config/theme/theme_style.h"

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gdkmm/frameclock.h>
#include <gdkmm/screen.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cmath>
#include <list>

#include "app/config/theme/app_theme.h"
#include "app/config/theme/theme_css.h"
#include "platform/ui/ui_styles.h"

namespace quorvane {

namespace {

Color fromRgba(const Gdk::RGBA& c) {
    auto ch = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
    return Color::fromArgb(ch(c.get_alpha()), ch(c.get_red()), ch(c.get_green()), ch(c.get_blue()));
}

// One window's fade: the old frame, painted over the new one after each draw.
struct CrossFade {
    Gtk::Window* window = nullptr;
    Cairo::RefPtr<Cairo::ImageSurface> frame;
    gint64 startUs = -1;  // frame-clock time of the first tick
    double opacity = 1.0;
    sigc::connection draw;
    sigc::connection hide;
    guint tick = 0;
    bool done = false;
};

}  // namespace

struct ThemeStyle::Impl {
    Glib::RefPtr<Gtk::CssProvider> providers[2];
    Glib::RefPtr<Gdk::Screen> screen;
    bool installed = false;
    Brightness current = Brightness::light;
    std::string errors;
    std::list<CrossFade> fades;
    bool frameDriven = true;

    Glib::RefPtr<Gtk::CssProvider> provider(Brightness b) {
        auto& p = providers[b == Brightness::dark ? 1 : 0];
        if (!p) {
            p = Gtk::CssProvider::create();
            p->signal_parsing_error().connect(
                [this](const Glib::RefPtr<const Gtk::CssSection>& section, const Glib::Error& e) {
                    errors += "line " + std::to_string(section ? section->get_start_line() + 1 : 0) + ": " +
                              e.what() + "\n";
                });
            try {
                p->load_from_data(ThemeStyle::css(b));
            } catch (const Glib::Error& e) {
                errors += std::string(e.what()) + "\n";
            }
        }
        return p;
    }

    void finish(CrossFade& f) {
        if (f.done) return;
        f.done = true;
        f.draw.disconnect();
        f.hide.disconnect();
        if (f.tick && f.window) f.window->remove_tick_callback(f.tick);
        f.tick = 0;
        if (f.window) f.window->queue_draw();
        f.frame.clear();
    }

    void prune() {
        fades.remove_if([](const CrossFade& f) { return f.done; });
    }

    void setElapsed(CrossFade& f, std::chrono::microseconds elapsed) {
        f.opacity = ThemeStyle::fadeOpacityAt(elapsed);
        if (f.window) f.window->queue_draw();
        if (f.opacity <= 0.0) finish(f);
    }

    void startCrossFade(Gtk::Window& w) {
        auto gdkWindow = w.get_window();
        if (!w.get_mapped() || !gdkWindow) return;
        const int width = w.get_allocated_width(), height = w.get_allocated_height();
        if (width <= 0 || height <= 0) return;
        const int scale = std::max(1, w.get_scale_factor());
        auto frame = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width * scale, height * scale);
        cairo_surface_set_device_scale(frame->cobj(), scale, scale);
        {
            auto cr = Cairo::Context::create(frame);
            gtk_widget_draw(GTK_WIDGET(w.gobj()), cr->cobj());
        }
        fades.emplace_back();
        CrossFade& f = fades.back();
        f.window = &w;
        f.frame = frame;
        CrossFade* fp = &f;
        f.draw = w.signal_draw().connect(
            [fp](const Cairo::RefPtr<Cairo::Context>& cr) {
                if (fp->frame && fp->opacity > 0) {
                    cr->save();
                    cr->set_source(fp->frame, 0, 0);
                    cr->paint_with_alpha(fp->opacity);
                    cr->restore();
                }
                return false;
            },
            true);
        f.hide = w.signal_unmap().connect([this, fp] { finish(*fp); });
        if (frameDriven) {
            f.tick = w.add_tick_callback([this, fp](const Glib::RefPtr<Gdk::FrameClock>& clock) {
                const gint64 now = clock->get_frame_time();
                if (fp->startUs < 0) fp->startUs = now;
                setElapsed(*fp, std::chrono::microseconds(now - fp->startUs));
                if (fp->done) fp->tick = 0;
                return !fp->done;
            });
        }
        w.queue_draw();
    }
};

ThemeStyle::ThemeStyle() : impl_(std::make_unique<Impl>()) {}
ThemeStyle::~ThemeStyle() = default;

ThemeStyle& ThemeStyle::instance() {
    static ThemeStyle* style = new ThemeStyle();  // lives as long as the process
    return *style;
}

std::string ThemeStyle::css(Brightness b) {
    return themeCss(b == Brightness::dark ? AppTheme::dark() : AppTheme::light());
}

bool ThemeStyle::installed() const { return impl_->installed; }
Brightness ThemeStyle::brightness() const { return impl_->current; }
const std::string& ThemeStyle::parseErrors() const { return impl_->errors; }

double ThemeStyle::fadeOpacityAt(std::chrono::microseconds elapsed) {
    const double t = static_cast<double>(elapsed.count()) /
                     static_cast<double>(std::chrono::duration_cast<std::chrono::microseconds>(kCrossFade).count());
    return std::clamp(1.0 - t, 0.0, 1.0);
}

int ThemeStyle::activeCrossFades() const {
    impl_->prune();
    return static_cast<int>(impl_->fades.size());
}

void ThemeStyle::stepCrossFades(std::chrono::microseconds elapsed) {
    for (auto& f : impl_->fades)
        if (!f.done) impl_->setElapsed(f, elapsed);
    impl_->prune();
}

void ThemeStyle::setFrameDriven(bool on) { impl_->frameDriven = on; }

void ThemeStyle::apply(Brightness b, bool animate) {
    Impl& d = *impl_;
    if (!d.screen) d.screen = Gdk::Screen::get_default();
    if (!d.screen) return;
    if (d.installed && b == d.current) return;
    if (d.installed && animate) {
        // A fade still running is replaced by one from the frame shown now.
        for (auto& f : d.fades) d.finish(f);
        d.prune();
        for (Gtk::Window* w : Gtk::Window::list_toplevels())
            if (w->get_window_type() == Gtk::WINDOW_TOPLEVEL || w->get_mapped()) d.startCrossFade(*w);
    }
    if (d.installed) Gtk::StyleContext::remove_provider_for_screen(d.screen, d.provider(d.current));
    Gtk::StyleContext::add_provider_for_screen(d.screen, d.provider(b), platform::kThemeStylePriority);
    d.current = b;
    d.installed = true;
}

Color AppColorsContext::namedColor(const Gtk::Widget& widget, const std::string& name, Color fallback) {
    auto style = const_cast<Gtk::Widget&>(widget).get_style_context();
    Gdk::RGBA rgba;
    if (style && style->lookup_color(name, rgba)) return fromRgba(rgba);
    return fallback;
}

AppColors AppColorsContext::appColors(const Gtk::Widget& widget) {
    const AppColors& light = AppColors::light();
    auto style = const_cast<Gtk::Widget&>(widget).get_style_context();
    Gdk::RGBA probe;
    // A theme without the token set: the light tokens.
    if (!style || !style->lookup_color("app_success", probe)) return light;
    AppColors out = light;
#define QUORVANE_READ_TOKEN(name, l, d) out.name = namedColor(widget, "app_" + cssColorName(#name), light.name);
    QUORVANE_APP_COLOR_TOKENS(QUORVANE_READ_TOKEN)
#undef QUORVANE_READ_TOKEN
    return out;
}

ColorScheme AppColorsContext::colorScheme(const Gtk::Widget& widget) {
    const Brightness b = brightness(widget);
    const ColorScheme& base = b == Brightness::dark ? ColorScheme::dark() : ColorScheme::light();
    ColorScheme out = base;
#define QUORVANE_READ_ROLE(name) out.name = namedColor(widget, cssColorName(#name), base.name);
    QUORVANE_COLOR_SCHEME_ROLES(QUORVANE_READ_ROLE)
#undef QUORVANE_READ_ROLE
    return out;
}

Brightness AppColorsContext::brightness(const Gtk::Widget& widget) {
    const Color bg = namedColor(widget, "scaffold_background", 0xFFFAF8F3);
    const double luminance = 0.2126 * bg.red() + 0.7152 * bg.green() + 0.0722 * bg.blue();
    return luminance < 128 ? Brightness::dark : Brightness::light;
}

}  // namespace quorvane
