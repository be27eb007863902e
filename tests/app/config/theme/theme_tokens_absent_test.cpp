// A widget in a process that never installs the theme: the colour tokens
// read as the light set. A program of its own, since the other theme tests
// install the theme for the whole process.
#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>

#include "app/config/theme/app_theme.h"
#include "app/config/theme/theme_style.h"

using namespace quorvane;

TEST(ThemeStyle, WithoutTheTokensAWidgetGetsTheLightSet) {
    // No theme installed in this process.
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    Gtk::Main kit;
    Gtk::Label label("x");
    EXPECT_EQ(AppColorsContext::appColors(label), AppColors::light());
    EXPECT_EQ(AppColorsContext::namedColor(label, "app_success", 0xFF000000), Color(0xFF000000));
}
