#include "app/config/theme/theme_provider.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/config/root/root_providers.h"
#include "app/config/theme/theme_style.h"
#include "platform/state/providers.h"
#include "platform/ui/desktop_preferences.h"

namespace quorvane {

const platform::Provider<PlatformBrightness> platformBrightnessProvider(
    "platformBrightnessProvider", [](platform::Ref) { return PlatformBrightness{&desktopBrightness}; },
    platform::Lifetime::kept);

const platform::NotifierProvider<ThemeNotifier> themeProvider("themeProvider");

const platform::Provider<Brightness> currentThemeBrightnessProvider(
    "currentThemeBrightnessProvider", [](platform::Ref ref) { return currentThemeBrightness(ref); });

ThemeMode ThemeNotifier::build() {
    auto prefs = ref().read(sharedPreferencesProvider);
    const std::optional<bool> dark = prefs ? prefs->getBool(kDarkModeKey) : std::nullopt;
    if (!dark) return ThemeMode::system;
    return *dark ? ThemeMode::dark : ThemeMode::light;
}

void ThemeNotifier::store(ThemeMode mode) {
    auto prefs = ref().read(sharedPreferencesProvider);
    if (!prefs) return;
    // Not awaited: the new mode shows before the store confirms it.
    switch (mode) {
        case ThemeMode::dark: prefs->setBool(kDarkModeKey, true).ignore(); break;
        case ThemeMode::light: prefs->setBool(kDarkModeKey, false).ignore(); break;
        case ThemeMode::system: prefs->remove(kDarkModeKey).ignore(); break;
    }
}

void ThemeNotifier::setThemeWithCallback(ThemeMode mode, std::function<void()> callback) {
    store(mode);
    setState(mode);
    if (callback) {
        ref().container().loop().postDelayed(kCallbackDelay, [cb = std::move(callback)]() { cb(); });
    }
}

bool ThemeNotifier::darkShown() const {
    if (state() == ThemeMode::system) {
        const auto source = ref().read(platformBrightnessProvider);
        return source.read && source.read() == Brightness::dark;
    }
    return state() == ThemeMode::dark;
}

void ThemeNotifier::toggleTheme() {
    const ThemeMode next = darkShown() ? ThemeMode::light : ThemeMode::dark;
    store(next);
    setState(next);
}

Brightness currentThemeBrightness(const platform::Ref& ref) {
    switch (ref.watch(themeProvider)) {
        case ThemeMode::dark: return Brightness::dark;
        case ThemeMode::light: return Brightness::light;
        case ThemeMode::system: break;
    }
    const auto source = ref.read(platformBrightnessProvider);
    return source.read ? source.read() : Brightness::light;
}

Brightness desktopBrightness() {
    if (!gtk_settings_get_default()) return Brightness::light;
    return platform::darkPreferenceNow() ? Brightness::dark : Brightness::light;
}

namespace {
const SystemBarStyle* g_lastApplied = nullptr;
}  // namespace

const SystemBarStyle& ThemeAnimationUtils::lightStyle() {
    static const SystemBarStyle s{0xFFFAF8F3, 0x00000000, Brightness::dark, 0x00000000, Brightness::light,
                                  Brightness::dark};
    return s;
}

const SystemBarStyle& ThemeAnimationUtils::darkStyle() {
    static const SystemBarStyle s{0xFF13110D, 0x00000000, Brightness::light, 0x00000000, Brightness::dark,
                                  Brightness::light};
    return s;
}

void ThemeAnimationUtils::animateSystemOverlay(Brightness b) {
    (void)desktopBrightness();  // remember the desktop's choice before changing it
    g_lastApplied = b == Brightness::dark ? &darkStyle() : &lightStyle();
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings) return;
    // Setting it reloads and reparses GTK's whole theme, even to the value it
    // already has: at start-up that is the light one, some 15 ms for nothing.
    gboolean dark = FALSE;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, nullptr);
    if (static_cast<bool>(dark) != (b == Brightness::dark))
        g_object_set(settings, "gtk-application-prefer-dark-theme", b == Brightness::dark, nullptr);
}

const SystemBarStyle* ThemeAnimationUtils::lastApplied() { return g_lastApplied; }

EnhancedThemeTransition::EnhancedThemeTransition(platform::EventLoop& loop, std::function<void(Brightness)> show,
                                                 std::function<void(Brightness)> onThemeChanged,
                                                 std::chrono::milliseconds duration)
    : loop_(loop), show_(std::move(show)), onThemeChanged_(std::move(onThemeChanged)), duration_(duration) {}

EnhancedThemeTransition::~EnhancedThemeTransition() { timer_.cancel(); }

void EnhancedThemeTransition::update(Brightness theme) {
    const bool changed = theme_ && *theme_ != theme;
    const bool first = !theme_;
    theme_ = theme;
    if (show_) show_(theme);
    if (first || !changed || running_) return;
    running_ = true;
    // A light haptic tick would go here; the desktop has none.
    if (onThemeChanged_) onThemeChanged_(theme);
    timer_ = loop_.postDelayed(duration_, [this] { running_ = false; });
}

double EnhancedThemeTransition::easedProgress(std::chrono::microseconds elapsed, std::chrono::milliseconds duration) {
    const double t = std::clamp(static_cast<double>(elapsed.count()) /
                                    static_cast<double>(std::chrono::microseconds(duration).count()),
                                0.0, 1.0);
    return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2;
}

RootThemeBinding::RootThemeBinding(platform::ProviderContainer& container) : container_(container) {
    transition_ = std::make_unique<EnhancedThemeTransition>(
        container.loop(), [](Brightness b) { ThemeStyle::instance().apply(b); },
        [](Brightness b) { ThemeAnimationUtils::animateSystemOverlay(b); });
    subscription_ = platform::listen(container_, themeProvider, [this](const ThemeMode*, const ThemeMode&) { apply(); });
    // In system mode the shown theme follows the desktop as it changes.
    desktop_ = platform::listen(container_, platform::darkPreferenceProvider, [this](const bool*, const bool&) {
        if (platform::read(container_, themeProvider) == ThemeMode::system) apply();
    });
    // The first theme shows without a fade; the decorations follow it too.
    const Brightness initial = platform::read(container_, currentThemeBrightnessProvider);
    ThemeStyle::instance().apply(initial, false);
    ThemeAnimationUtils::animateSystemOverlay(initial);
    transition_->update(initial);
}

RootThemeBinding::~RootThemeBinding() {
    subscription_.close();
    desktop_.close();
}

void RootThemeBinding::apply() {
    const ThemeMode mode = platform::read(container_, themeProvider);
    Brightness b;
    if (mode == ThemeMode::system) {
        const auto source = platform::read(container_, platformBrightnessProvider);
        b = source.read ? source.read() : Brightness::light;
    } else {
        b = mode == ThemeMode::dark ? Brightness::dark : Brightness::light;
    }
    transition_->update(b);
}

void RootThemeBinding::refreshDesktopBrightness() { apply(); }

Brightness RootThemeBinding::shown() const { return transition_->theme().value_or(Brightness::light); }

}  // namespace quorvane
