#pragma once
// The member's choice of theme (system, light or dark), kept under
// "ISDARKMODE", the brightness shown, and the hand-over between themes.
#include <chrono>
#include <functional>
#include <memory>

#include "app/config/theme/color_scheme.h"
#include "platform/prefs/preferences.h"
#include "platform/state/notifier_provider.h"

namespace quorvane {

enum class ThemeMode { system, light, dark };

inline constexpr const char* kDarkModeKey = "ISDARKMODE";

// Where the desktop's own brightness is read; by default from the desktop's
// settings (see desktopBrightness()).
struct PlatformBrightness {
    std::function<Brightness()> read;
};
extern const platform::Provider<PlatformBrightness> platformBrightnessProvider;

class ThemeNotifier : public platform::Notifier<ThemeMode> {
public:
    static constexpr std::chrono::milliseconds kCallbackDelay{450};

    ThemeMode build() override;
    // Stores the mode (the write is not awaited), publishes it, and runs
    // `callback` once, 450 ms later.
    void setThemeWithCallback(ThemeMode mode, std::function<void()> callback);
    // Light <-> dark from what is shown now; always leaves system mode.
    void toggleTheme();

private:
    void store(ThemeMode mode);
    bool darkShown() const;
};

extern const platform::NotifierProvider<ThemeNotifier> themeProvider;

// Dark mode gives dark, light mode light, system mode the desktop's
// brightness at the moment of computing.
Brightness currentThemeBrightness(const platform::Ref& ref);
extern const platform::Provider<Brightness> currentThemeBrightnessProvider;

// The desktop's preference: the desktop portal's colour scheme where one
// answers, else the dark variant asked for in the GTK settings (as found
// when first read, before the application sets its own) or a theme whose
// name ends in "-dark". Light without a display.
Brightness desktopBrightness();

// The desktop counterpart of the system bars: the window decorations.
struct SystemBarStyle {
    Color navigationBarColor;
    Color navigationBarDivider;
    Brightness navigationBarIcons;
    Color statusBarColor;
    Brightness statusBarBrightness;
    Brightness statusBarIcons;
    friend bool operator==(const SystemBarStyle&, const SystemBarStyle&) = default;
};

class ThemeAnimationUtils {
public:
    static const SystemBarStyle& lightStyle();
    static const SystemBarStyle& darkStyle();
    // Applies the dark style for dark and the light style otherwise: the
    // window decorations follow (GTK's dark variant).
    static void animateSystemOverlay(Brightness brightness);
    // The style applied last (nothing before the first call).
    static const SystemBarStyle* lastApplied();
};

// Hands the application over from one theme to the next. The shown theme
// always follows the newest one at once (through `show`); a change starts a
// transition of `duration` unless one is running, and only a started
// transition calls `onThemeChanged`.
class EnhancedThemeTransition {
public:
    static constexpr std::chrono::milliseconds kDuration{400};

    EnhancedThemeTransition(platform::EventLoop& loop, std::function<void(Brightness)> show,
                            std::function<void(Brightness)> onThemeChanged,
                            std::chrono::milliseconds duration = kDuration);
    ~EnhancedThemeTransition();

    void update(Brightness theme);
    bool running() const { return running_; }
    std::optional<Brightness> theme() const { return theme_; }
    // The eased progress (ease-in-out cubic) of a transition `elapsed` in.
    static double easedProgress(std::chrono::microseconds elapsed, std::chrono::milliseconds duration = kDuration);

private:
    platform::EventLoop& loop_;
    std::function<void(Brightness)> show_, onThemeChanged_;
    std::chrono::milliseconds duration_;
    std::optional<Brightness> theme_;
    bool running_ = false;
    platform::TimerHandle timer_;
};

// What the root application does: watches the mode (and, in system mode,
// the desktop's preference as it changes), and shows the chosen theme through a transition whose
// callback updates the window decorations.
class RootThemeBinding {
public:
    explicit RootThemeBinding(platform::ProviderContainer& container);
    ~RootThemeBinding();
    // Read the desktop's brightness again (after the desktop changed it).
    void refreshDesktopBrightness();
    Brightness shown() const;

private:
    void apply();
    platform::ProviderContainer& container_;
    platform::ProviderSubscription subscription_;
    platform::ProviderSubscription desktop_;
    std::unique_ptr<EnhancedThemeTransition> transition_;
};

}  // namespace quorvane
