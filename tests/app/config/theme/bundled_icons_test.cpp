// Its own program: librsvg, once loaded by any test, stays for the process.
#include <gtest/gtest.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stylecontext.h>

#include <fstream>
#include <string>

#include "app/config/theme/bundled_icons.h"
#include "tests/app/widgets/gtk_test_support.h"
#include "tests/process_maps.h"

using namespace quorvane;

namespace {

using testing_support::mapped;

}  // namespace

TEST(BundledIcons, TheSpinnerDrawsTheBundledRingInItsColourWithoutLibrsvgOrTheIconTheme) {
    uitest::ensureGtk();
    ASSERT_FALSE(mapped("librsvg")) << "loaded before the spinner was drawn";
    ASSERT_TRUE(BundledIcons::install());

    Gtk::Spinner spinner;
    spinner.set_size_request(32, 32);
    auto css = Gtk::CssProvider::create();
    css->load_from_data("spinner { color: #ff0000; }");
    spinner.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_USER);
    spinner.start();
    const std::string png = uitest::screenshotDir() + "/bundled_spinner.png";
    auto [w, h] = uitest::renderToPng(spinner, png, 32, 32);

    int red = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned p = uitest::pixelAt(png, x, y);
            unsigned r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
            if (r > 200 && g < 80 && b < 80) ++red;
        }
    EXPECT_GT(red, 20) << "the ring is not drawn in the spinner's colour";
    EXPECT_FALSE(mapped("librsvg"));
    EXPECT_FALSE(mapped("libpixbufloader-svg"));
    // Nor the icon theme, whose caches stay mapped once it is looked into.
    EXPECT_FALSE(mapped("icon-theme.cache"));
}

// A name the desktop's icon theme lacks would show the missing-image icon.
TEST(BundledIcons, TheThumbsUpTheFeatureRequestAsksForIsFoundAmongTheBundledIcons) {
    uitest::ensureGtk();
    ASSERT_TRUE(BundledIcons::install());
    GtkIconTheme* theme = gtk_icon_theme_get_default();
    GtkIconInfo* info = gtk_icon_theme_lookup_icon(theme, "thumbs-up-symbolic", 16, GtkIconLookupFlags(0));
    ASSERT_NE(info, nullptr);
    const std::string file = gtk_icon_info_get_filename(info);
    g_object_unref(info);
    EXPECT_EQ(file.rfind(BundledIcons::iconDirectory() + "/", 0), 0u) << file;
}
