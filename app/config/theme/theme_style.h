#pragma once
// Puts a theme on screen: the style sheets of both themes are generated and
// parsed once, and switching swaps one for the other. A switch cross-fades
// each open window from its old look to the new one in 200 ms (linear): the
// last frame of the old theme is painted over the new one with falling
// opacity, so every colour, drawn or styled, fades together.
#include <chrono>
#include <memory>
#include <string>

#include "app/config/theme/app_colors.h"
#include "app/config/theme/color_scheme.h"

namespace Gtk {
class Widget;
class Window;
}  // namespace Gtk

namespace quorvane {

class ThemeStyle {
public:
    static constexpr std::chrono::milliseconds kCrossFade{200};

    // The one style of the process (the default screen's).
    static ThemeStyle& instance();

    // Shows `brightness`; the first call installs the style sheets. With
    // `animate`, mapped windows cross-fade.
    void apply(Brightness brightness, bool animate = true);
    bool installed() const;
    Brightness brightness() const;
    // The generated style sheet of a brightness, made on each call: once
    // parsed, the text is not kept.
    static std::string css(Brightness brightness);
    // Problems the style parser reported for our sheets (empty when clean).
    const std::string& parseErrors() const;

    // The opacity of the old frame `elapsed` into a cross-fade: 1 at the
    // start, 0 from the end on, linear in between.
    static double fadeOpacityAt(std::chrono::microseconds elapsed);
    // Cross-fades still drawing.
    int activeCrossFades() const;
    // Moves every running cross-fade to `elapsed` (tests step it themselves).
    void stepCrossFades(std::chrono::microseconds elapsed);
    // Whether cross-fades advance on the frame clock (on by default).
    void setFrameDriven(bool on);

    ThemeStyle(const ThemeStyle&) = delete;
    ThemeStyle& operator=(const ThemeStyle&) = delete;

private:
    ThemeStyle();
    ~ThemeStyle();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The theme's colours as a widget sees them.
struct AppColorsContext {
    // The token set of the theme around `widget`; the light set when that
    // theme carries no tokens.
    static AppColors appColors(const Gtk::Widget& widget);
    // One named colour of the theme ("primary", "app_shimmer_base"); `fallback`
    // when the theme does not define it.
    static Color namedColor(const Gtk::Widget& widget, const std::string& name, Color fallback);
    // The scheme of the theme around `widget`, from its named colours.
    static ColorScheme colorScheme(const Gtk::Widget& widget);
    static Brightness brightness(const Gtk::Widget& widget);
};

}  // namespace quorvane
