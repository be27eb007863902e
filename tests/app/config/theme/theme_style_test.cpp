#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>
#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "app/config/theme/app_theme.h"
#include "app/config/theme/bundled_fonts.h"
#include "app/config/theme/icon_fonts.h"
#include "app/config/theme/theme_style.h"
#include "platform/ui/ui_styles.h"
#include "tests/app/widgets/gtk_test_support.h"

using namespace quorvane;
using namespace std::chrono_literals;

TEST(ThemeStyle, BothStyleSheetsParseCleanly) {
    uitest::ensureGtk();
    ThemeStyle::instance().apply(Brightness::dark, false);
    ThemeStyle::instance().apply(Brightness::light, false);
    EXPECT_EQ(ThemeStyle::instance().parseErrors(), "");
}

namespace {

std::set<std::string> fontFamilies() {
    PangoFontFamily** families = nullptr;
    int n = 0;
    pango_font_map_list_families(pango_cairo_font_map_get_default(), &families, &n);
    std::set<std::string> names;
    for (int i = 0; i < n; ++i) names.insert(pango_font_family_get_name(families[i]));
    g_free(families);
    return names;
}

// The families of the runs `text` is laid out in, in `family` at 24 px.
std::vector<std::string> runFamilies(const std::string& family, const std::string& text) {
    std::vector<std::string> families;
    for (const uitest::TextRun& run : uitest::runsDrawn(family, text)) families.push_back(run.family);
    return families;
}

std::string utf8(char32_t point) {
    gchar text[8] = {};
    g_unichar_to_utf8(static_cast<gunichar>(point), text);
    return text;
}

}  // namespace

TEST(ThemeStyle, BundledFontsAreFoundByTheirFamilies) {
    uitest::ensureGtk();
    auto names = fontFamilies();
    for (const char* f : {"Geist", "Fraunces", "Geist Mono"}) EXPECT_TRUE(names.count(f)) << f;
    for (const IconFontStyle& style : kIconFontStyles) EXPECT_TRUE(names.count(style.bundledFamily)) << style.bundledFamily;
    // The whole icon fonts come when a name the cut ones lack is drawn.
    ASSERT_TRUE(BundledFonts::registerWholeIconFonts());
    names = fontFamilies();
    for (const IconFontStyle& style : kIconFontStyles) EXPECT_TRUE(names.count(style.fullFamily)) << style.fullFamily;
}

// The cut icon fonts reach each icon the source names by its code point, in
// the style its suffix asks for; a name the source never spells is not there.
TEST(ThemeStyle, TheCutIconFontsHoldTheNamedIconsByCodePoint) {
    uitest::ensureGtk();
    struct Case {
        const char* name;
        std::size_t style;
    };
    for (const Case& c : {Case{"home", 2}, Case{"close_rounded", 1}, Case{"add_comment_outlined", 0}}) {
        const auto point = BundledFonts::iconCodePoint(c.name);
        ASSERT_TRUE(point) << c.name;
        EXPECT_GE(*point, 0xE000u) << c.name;
        EXPECT_EQ(runFamilies(kIconFontStyles[c.style].bundledFamily, utf8(*point)),
                  std::vector<std::string>{kIconFontStyles[c.style].bundledFamily})
            << c.name;
    }
    EXPECT_FALSE(BundledFonts::iconCodePoint("no_such_icon_name"));
    EXPECT_FALSE(BundledFonts::iconCodePoint("home_outlined_rounded"));
}

// What an icon font lacks comes from the bundled text font, not from a
// system font: pango measures each icon font by a sentence mostly not in it.
TEST(ThemeStyle, WhatTheIconFontsLackComesFromTheTextFont) {
    uitest::ensureGtk();
    ASSERT_TRUE(BundledFonts::registerWholeIconFonts());
    // An icon of each style, then what the font has no glyph for: by code
    // point in the cut font, by its name in the whole one.
    const char* icons[] = {"add_comment_outlined", "close_rounded", "home"};
    std::vector<std::pair<std::string, std::string>> cases;
    for (std::size_t i = 0; i < std::size(kIconFontStyles); ++i) {
        const auto point = BundledFonts::iconCodePoint(icons[i]);
        ASSERT_TRUE(point) << icons[i];
        cases.emplace_back(kIconFontStyles[i].bundledFamily, utf8(*point) + " The.");
        cases.emplace_back(kIconFontStyles[i].fullFamily, "home The.");
    }
    for (const auto& [family, text] : cases) {
        const auto families = runFamilies(family, text);
        ASSERT_GE(families.size(), 2u) << family;
        EXPECT_EQ(families.front(), family);
        for (std::size_t i = 1; i < families.size(); ++i)
            EXPECT_TRUE(families[i] == family || families[i] == "Geist") << family << ": " << families[i];
        EXPECT_NE(std::find(families.begin(), families.end(), "Geist"), families.end()) << family;
    }
}

TEST(ThemeStyle, SwitchingChangesTheNamedColoursWidgetsSee) {
    uitest::ensureGtk();
    Gtk::Label label("x");
    ThemeStyle::instance().apply(Brightness::light, false);
    EXPECT_EQ(AppColorsContext::appColors(label), AppColors::light());
    EXPECT_EQ(AppColorsContext::colorScheme(label), ColorScheme::light());
    EXPECT_EQ(AppColorsContext::brightness(label), Brightness::light);
    ThemeStyle::instance().apply(Brightness::dark, false);
    EXPECT_EQ(AppColorsContext::appColors(label), AppColors::dark());
    EXPECT_EQ(AppColorsContext::colorScheme(label), ColorScheme::dark());
    EXPECT_EQ(AppColorsContext::brightness(label), Brightness::dark);
    EXPECT_EQ(ThemeStyle::instance().brightness(), Brightness::dark);
    ThemeStyle::instance().apply(Brightness::light, false);
}

// The colour a widget's style gives `property`, as drawn.
Color styledColor(Gtk::Widget& w, const char* property) {
    GdkRGBA* rgba = nullptr;
    GtkStyleContext* style = gtk_widget_get_style_context(w.gobj());
    gtk_style_context_get(style, gtk_style_context_get_state(style), property, &rgba, nullptr);
    auto ch = [](double v) { return static_cast<int>(std::lround(v * 255.0)); };
    const Color c = Color::fromArgb(ch(rgba->alpha), ch(rgba->red), ch(rgba->green), ch(rgba->blue));
    gdk_rgba_free(rgba);
    return c;
}

// A feature's sheet keeps its rules over the theme's own for the same
// widget however often the theme is switched and put back.
TEST(ThemeStyle, AFeaturesSheetKeepsItsRulesThroughLightDarkAndLightAgain) {
    uitest::ensureGtk();
    // The toolkit's transitions would show the colour before the switch for a while.
    GtkSettings* settings = gtk_settings_get_default();
    gboolean animations = TRUE;
    g_object_get(settings, "gtk-enable-animations", &animations, nullptr);
    g_object_set(settings, "gtk-enable-animations", FALSE, nullptr);
    ThemeStyle::instance().setFrameDriven(false);
    ThemeStyle::instance().apply(Brightness::light, false);
    ASSERT_TRUE(platform::addStylesAboveTheme(
        "button.text-button.feature-tone-probe { color: @error; background-color: @app_success_container; }\n"));
    Gtk::Window window;
    Gtk::Button button("Probe");
    button.get_style_context()->add_class("text-button");
    button.get_style_context()->add_class("feature-tone-probe");
    window.add(button);
    window.show_all();
    for (const Brightness b : {Brightness::light, Brightness::dark, Brightness::light}) {
        SCOPED_TRACE(b == Brightness::light ? "light" : "dark");
        ThemeStyle::instance().apply(b, false);
        const AppColors& tones = b == Brightness::light ? AppColors::light() : AppColors::dark();
        const ColorScheme& scheme = b == Brightness::light ? ColorScheme::light() : ColorScheme::dark();
        EXPECT_EQ(styledColor(button, "color"), scheme.error);
        EXPECT_EQ(styledColor(button, "background-color"), tones.successContainer);
    }
    g_object_set(settings, "gtk-enable-animations", animations, nullptr);
}

TEST(ThemeStyle, SuggestedAndDestructiveActionsTakeTheThemesColours) {
    uitest::ensureGtk();
    for (const Brightness b : {Brightness::light, Brightness::dark}) {
        ThemeStyle::instance().apply(b, false);
        Gtk::Window window;
        Gtk::Box box;
        // Labelled, so the toolkit makes them text buttons too.
        Gtk::Button suggested("Save"), destructive("Delete");
        suggested.get_style_context()->add_class("suggested-action");
        destructive.get_style_context()->add_class("destructive-action");
        box.add(suggested);
        box.add(destructive);
        window.add(box);
        ASSERT_TRUE(suggested.get_style_context()->has_class("text-button"));
        const Color primary = AppColorsContext::namedColor(suggested, "primary", 0xFF000000);
        const Color error = AppColorsContext::namedColor(suggested, "error", 0xFF000000);
        EXPECT_EQ(styledColor(suggested, "background-color"), primary);
        EXPECT_EQ(styledColor(suggested, "color"), AppColorsContext::namedColor(suggested, "on_primary", 0));
        EXPECT_EQ(styledColor(destructive, "background-color"), error);
        EXPECT_EQ(styledColor(destructive, "color"), AppColorsContext::namedColor(suggested, "on_error", 0));
    }
    ThemeStyle::instance().apply(Brightness::light, false);
}

TEST(ThemeStyle, FadeOpacityIsLinearOver200ms) {
    EXPECT_DOUBLE_EQ(ThemeStyle::fadeOpacityAt(0ms), 1.0);
    EXPECT_DOUBLE_EQ(ThemeStyle::fadeOpacityAt(50ms), 0.75);
    EXPECT_DOUBLE_EQ(ThemeStyle::fadeOpacityAt(100ms), 0.5);
    EXPECT_DOUBLE_EQ(ThemeStyle::fadeOpacityAt(200ms), 0.0);
    EXPECT_DOUBLE_EQ(ThemeStyle::fadeOpacityAt(500ms), 0.0);
}

TEST(ThemeStyle, SwitchCrossFadesAnOpenWindowFromTheOldFrame) {
    uitest::ensureGtk();
    ThemeStyle& style = ThemeStyle::instance();
    style.apply(Brightness::light, false);
    Gtk::Window window;
    window.set_default_size(120, 80);
    window.show_all();
    uitest::pumpGtk();

    auto pixel = [&] {
        auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 120, 80);
        auto cr = Cairo::Context::create(surface);
        gtk_widget_draw(GTK_WIDGET(window.gobj()), cr->cobj());
        surface->flush();
        const auto* px = reinterpret_cast<const uint32_t*>(surface->get_data() + 40 * surface->get_stride()) + 60;
        return Color(*px);
    };
    EXPECT_EQ(pixel(), Color(0xFFFAF8F3));
    style.apply(Brightness::dark);
    EXPECT_EQ(style.activeCrossFades(), 1);
    EXPECT_EQ(pixel(), Color(0xFFFAF8F3));  // still the old frame at the start
    style.stepCrossFades(100ms);
    const Color mid = pixel();
    EXPECT_NEAR(mid.red(), (0xFA + 0x13) / 2, 2);
    EXPECT_NEAR(mid.blue(), (0xF3 + 0x0D) / 2, 2);
    style.stepCrossFades(200ms);
    EXPECT_EQ(style.activeCrossFades(), 0);
    EXPECT_EQ(pixel(), Color(0xFF13110D));
    style.apply(Brightness::light, false);
}
