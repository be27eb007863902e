#include <gtest/gtest.h>
#include <glib.h>
#include <gtkmm/window.h>

#include "app/config/root/root_providers.h"
#include "app/config/theme/theme_provider.h"
#include "app/widgets/quorvane/theme_toggle_button.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/async/test_event_loop.h"
#include "platform/prefs/file_preferences.h"
#include "platform/state/providers.h"
#include "tests/app/widgets/gtk_test_support.h"

using namespace quorvane;
using namespace std::chrono_literals;

namespace {

class TopBar : public ::testing::Test {
protected:
    void SetUp() override {
        uitest::ensureGtk();
        gchar* dir = g_dir_make_tmp("top-bar-XXXXXX", nullptr);
        dir_ = dir;
        g_free(dir);
        platform::FilePreferences::Options o;
        o.path = dir_ + "/preferences.json";
        auto f = platform::FilePreferences::open(o);
        loop_.runUntilIdle();
        prefs_ = f.get();
    }
    void TearDown() override {
        container_.reset();
        prefs_.reset();
        loop_.runUntilIdle();
        (void)std::system(("rm -rf '" + dir_ + "'").c_str());
    }
    platform::ProviderContainer& container() {
        if (!container_) {
            platform::ProviderContainer::Options o;
            o.overrides.push_back(sharedPreferencesProvider.overrideWithValue(prefs_));
            o.overrides.push_back(
                platformBrightnessProvider.overrideWithValue(PlatformBrightness{[this] { return desktop_; }}));
            container_ = std::make_unique<platform::ProviderContainer>(o);
        }
        return *container_;
    }
    void setMode(ThemeMode m) {
        platform::notifier(container(), themeProvider)->setThemeWithCallback(m, nullptr);
        loop_.runUntilIdle();
    }

    platform::TestEventLoop loop_;
    std::string dir_;
    std::shared_ptr<platform::FilePreferences> prefs_;
    std::unique_ptr<platform::ProviderContainer> container_;
    Brightness desktop_ = Brightness::light;
};

}  // namespace

TEST_F(TopBar, ToggleIconAndTooltipFollowTheModeAndTheShownBrightness) {
    struct Case {
        Brightness desktop;
        ThemeMode mode;
        const char* icon;
        const char* tooltip;
    };
    const Case cases[] = {
        {Brightness::dark, ThemeMode::system, "nightlight_round", "Dark mode (system) - tap to toggle"},
        {Brightness::light, ThemeMode::system, "wb_sunny_outlined", "Light mode (system) - tap to toggle"},
        {Brightness::light, ThemeMode::dark, "nightlight_round", "Switch to light theme"},
        {Brightness::dark, ThemeMode::light, "wb_sunny_outlined", "Switch to dark theme"},
    };
    for (const auto& c : cases) {
        container_.reset();
        desktop_ = c.desktop;
        setMode(c.mode);
        ThemeToggleButton button(container());
        EXPECT_EQ(button.icon().iconName(), c.icon);
        EXPECT_EQ(button.get_tooltip_text(), c.tooltip);
        EXPECT_EQ(uitest::accessibleOf(button).name, c.tooltip);
    }
}

TEST_F(TopBar, PressingTogglesAndTheButtonFollows) {
    desktop_ = Brightness::dark;
    ThemeToggleButton button(container());
    button.clicked();
    loop_.runUntilIdle();
    EXPECT_EQ(platform::read(container(), themeProvider), ThemeMode::light);
    EXPECT_EQ(button.icon().iconName(), "wb_sunny_outlined");
    EXPECT_EQ(button.get_tooltip_text(), "Switch to dark theme");
    button.clicked();
    loop_.runUntilIdle();
    EXPECT_EQ(button.icon().iconName(), "nightlight_round");
    EXPECT_EQ(prefs_->getBool(kDarkModeKey), std::optional<bool>(true));
}

TEST_F(TopBar, CreateOpensTheMenuOnlyWhenAllowedAndStillShown) {
    int opened = 0;
    platform::Promise<bool> answer;
    Gtk::Window window;
    auto* button = Gtk::make_managed<DesktopCreateButton>(CreateButtonActions{
        .ensureProfilePhotoForPosting = [&] { return answer.future(); }, .openCreateMenu = [&] { ++opened; }});
    window.add(*button);
    window.show_all();
    uitest::pumpGtk();
    button->clicked();
    answer.setValue(true);
    loop_.runUntilIdle();
    EXPECT_EQ(opened, 1);

    platform::Promise<bool> refused;
    auto* second = Gtk::make_managed<DesktopCreateButton>(CreateButtonActions{
        .ensureProfilePhotoForPosting = [&] { return refused.future(); }, .openCreateMenu = [&] { ++opened; }});
    window.remove();
    window.add(*second);
    window.show_all();
    uitest::pumpGtk();
    second->clicked();
    refused.setValue(false);
    loop_.runUntilIdle();
    EXPECT_EQ(opened, 1);

    // Closed while the check is pending: nothing opens.
    platform::Promise<bool> late;
    second->clicked();
    auto* third = Gtk::make_managed<DesktopCreateButton>(CreateButtonActions{
        .ensureProfilePhotoForPosting = [&] { return late.future(); }, .openCreateMenu = [&] { ++opened; }});
    window.remove();
    window.add(*third);
    window.show_all();
    uitest::pumpGtk();
    third->clicked();
    window.remove();  // the page closes; the button goes
    uitest::pumpGtk();
    late.setValue(true);
    loop_.runUntilIdle();
    EXPECT_EQ(opened, 1);
}

TEST_F(TopBar, CreateHoverGrowsAndRisesOver200ms) {
    DesktopCreateButton button({});
    button.setFrameDriven(false);
    EXPECT_DOUBLE_EQ(button.scale(), 1.0);
    button.setHovered(true);
    button.stepHover(100ms);
    EXPECT_NEAR(button.hoverProgress(), 0.875, 1e-9);  // ease-out cubic halfway
    button.stepHover(200ms);
    EXPECT_DOUBLE_EQ(button.scale(), 1.02);
    EXPECT_DOUBLE_EQ(button.rise(), -2.0);
    button.setHovered(false);
    button.stepHover(200ms);
    EXPECT_DOUBLE_EQ(button.scale(), 1.0);
    EXPECT_EQ(uitest::accessibleOf(button).name, "Create");
}
