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

TEST(ThemeStyle, BundledFontsAreFoundByTheirFamilies) {
    uitest::ensureGtk();
    PangoFontFamily** families = nullptr;
    int n = 0;
    pango_font_map_list_families(pango_cairo_font_map_get_default(), &families, &n);
    std::set<std::string> names;
    for (int i = 0; i < n; ++i) names.insert(pango_font_family_get_name(families[i]));
    g_free(families);
    for (const char* f : {"Geist", "Fraunces", "Geist Mono", "Material Icons", "Material Icons Outlined",
                          "Material Icons Round"})
        EXPECT_TRUE(names.count(f)) << f;
}

// What an icon font lacks comes from the bundled text font, not from a
// system font: pango measures each icon font by a sentence mostly not in it.
TEST(ThemeStyle, WhatTheIconFontsLackComesFromTheTextFont) {
    uitest::ensureGtk();
    PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
    for (const char* icons : {"Material Icons", "Material Icons Outlined", "Material Icons Round"}) {
        PangoLayout* layout = pango_layout_new(context);
        PangoFontDescription* font = pango_font_description_from_string((std::string(icons) + " 24px").c_str());
        pango_layout_set_font_description(layout, font);
        // An icon's name, then what the font has no glyph for.
        pango_layout_set_text(layout, "home The.", -1);
        std::vector<std::string> families;
        for (GSList* run = pango_layout_get_line_readonly(layout, 0)->runs; run; run = run->next) {
            PangoFontDescription* used = pango_font_describe(static_cast<PangoGlyphItem*>(run->data)->item->analysis.font);
            families.push_back(pango_font_description_get_family(used));
            pango_font_description_free(used);
        }
        ASSERT_GE(families.size(), 2u) << icons;
        EXPECT_EQ(families.front(), icons);
        for (std::size_t i = 1; i < families.size(); ++i) EXPECT_TRUE(families[i] == icons || families[i] == "Geist") << icons << ": " << families[i];
        EXPECT_NE(std::find(families.begin(), families.end(), "Geist"), families.end()) << icons;
        pango_font_description_free(font);
        g_object_unref(layout);
    }
    g_object_unref(context);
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
