#include "app/widgets/quorvane/theme_toggle_button.h"

#include <cairomm/context.h>
#include <gdkmm/frameclock.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <cmath>

#include "app/config/theme/theme_provider.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/state/providers.h"

namespace quorvane {

ThemeToggleButton::ThemeToggleButton(platform::ProviderContainer& container)
    : Glib::ObjectBase("QuorvaneThemeToggleButton"), container_(container) {
    get_style_context()->add_class("theme-toggle");
    set_size_request(42, 42);
    set_halign(Gtk::ALIGN_CENTER);
    set_valign(Gtk::ALIGN_CENTER);
    icon_ = Gtk::make_managed<MIcon>("wb_sunny_outlined", 20);
    add(*icon_);
    icon_->show();
    a11y::setRole(*this, ATK_ROLE_PUSH_BUTTON);
    mode_ = platform::listen(container_, themeProvider, [this](const ThemeMode*, const ThemeMode&) { refresh(); });
    shown_ = platform::listen(container_, currentThemeBrightnessProvider,
                              [this](const Brightness*, const Brightness&) { refresh(); });
    refresh();
}

ThemeToggleButton::~ThemeToggleButton() {
    mode_.close();
    shown_.close();
}

std::string ThemeToggleButton::tooltip() const {
    const bool dark = platform::read(container_, currentThemeBrightnessProvider) == Brightness::dark;
    const bool system = platform::read(container_, themeProvider) == ThemeMode::system;
    if (dark) return system ? "Dark mode (system) - tap to toggle" : "Switch to light theme";
    return system ? "Light mode (system) - tap to toggle" : "Switch to dark theme";
}

void ThemeToggleButton::refresh() {
    const bool dark = platform::read(container_, currentThemeBrightnessProvider) == Brightness::dark;
    icon_->setIcon(dark ? "nightlight_round" : "wb_sunny_outlined");
    const std::string tip = tooltip();
    set_tooltip_text(tip);
    a11y::setName(*this, tip);
}

void ThemeToggleButton::on_clicked() { platform::notifier(container_, themeProvider)->toggleTheme(); }

DesktopCreateButton::DesktopCreateButton(CreateButtonActions actions)
    : Glib::ObjectBase("QuorvaneDesktopCreateButton"), actions_(std::move(actions)) {
    get_style_context()->add_class("create-button");
    set_size_request(120, 44);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    row->set_halign(Gtk::ALIGN_CENTER);
    row->pack_start(*Gtk::make_managed<MIcon>("add_rounded", 22), Gtk::PACK_SHRINK);
    auto* label = Gtk::make_managed<Gtk::Label>("Create");
    row->pack_start(*label, Gtk::PACK_SHRINK);
    add(*row);
    row->show_all();
    a11y::exclude(*label);
    a11y::exclude(*row);
    a11y::setRole(*this, ATK_ROLE_PUSH_BUTTON);
    a11y::setName(*this, "Create");
    add_events(Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK);
}

DesktopCreateButton::~DesktopCreateButton() {
    lifetime_.end();
    // Destroyed by its container, the widget took its tick callback with it.
    if (tick_ && gobj()) remove_tick_callback(tick_);
}

void DesktopCreateButton::on_clicked() {
    if (!actions_.ensureProfilePhotoForPosting) return;
    auto open = actions_.openCreateMenu;
    // Nothing opens once the button has left the screen.
    actions_.ensureProfilePhotoForPosting().onResult(lifetime_.guard([open, this](const bool* ok, std::exception_ptr) {
        if (!ok || !*ok || !get_mapped()) return;
        if (open) open();
    }));
}

double DesktopCreateButton::hoverProgress() const {
    const double eased = 1 - std::pow(1 - std::clamp(linear_, 0.0, 1.0), 3);
    return from_ + (to_ - from_) * eased;
}

void DesktopCreateButton::setHovered(bool hovered) {
    if (hovered == hovered_) return;
    hovered_ = hovered;
    from_ = hoverProgress();
    to_ = hovered ? 1 : 0;
    linear_ = 0;
    start_ = -1;
    if (frameDriven_ && !tick_) {
        tick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
            const gint64 now = clock->get_frame_time();
            if (start_ < 0) start_ = now;
            stepHover(std::chrono::microseconds(now - start_));
            if (linear_ >= 1) {
                tick_ = 0;
                return false;
            }
            return true;
        });
    }
    queue_draw();
}

void DesktopCreateButton::stepHover(std::chrono::microseconds elapsed) {
    linear_ = static_cast<double>(elapsed.count()) /
              static_cast<double>(std::chrono::microseconds(kHoverDuration).count());
    queue_draw();
}

bool DesktopCreateButton::on_enter_notify_event(GdkEventCrossing* e) {
    setHovered(true);
    return Gtk::Button::on_enter_notify_event(e);
}

bool DesktopCreateButton::on_leave_notify_event(GdkEventCrossing* e) {
    setHovered(false);
    return Gtk::Button::on_leave_notify_event(e);
}

void DesktopCreateButton::on_size_allocate(Gtk::Allocation& a) {
    Gtk::Button::on_size_allocate(a);
    // Room to grow and rise into; GTK 3 has no transforms, so the scale is drawn.
    Gtk::Allocation clip(a.get_x() - 6, a.get_y() - 8, a.get_width() + 12, a.get_height() + 16);
    set_clip(clip);
}

bool DesktopCreateButton::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double w = get_allocated_width(), h = get_allocated_height();
    cr->save();
    cr->translate(w / 2, h / 2 + rise());
    cr->scale(scale(), scale());
    cr->translate(-w / 2, -h / 2);
    const bool r = Gtk::Button::on_draw(cr);
    cr->restore();
    return r;
}

}  // namespace quorvane
