#include <gtest/gtest.h>
#include <glib.h>

#include "app/config/root/root_providers.h"
#include "app/config/theme/theme_provider.h"
#include "platform/async/test_event_loop.h"
#include "platform/prefs/file_preferences.h"
#include "platform/state/providers.h"

using namespace quorvane;
using namespace std::chrono_literals;
using platform::ProviderContainer;

namespace {

class ThemeModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        gchar* dir = g_dir_make_tmp("theme-mode-XXXXXX", nullptr);
        dir_ = dir;
        g_free(dir);
        prefs_ = openPrefs();
    }
    void TearDown() override {
        container_.reset();
        prefs_.reset();
        loop_.runUntilIdle();
        (void)std::system(("rm -rf '" + dir_ + "'").c_str());
    }
    std::shared_ptr<platform::FilePreferences> openPrefs() {
        platform::FilePreferences::Options o;
        o.path = dir_ + "/preferences.json";
        auto f = platform::FilePreferences::open(o);
        loop_.runUntilIdle();
        return f.get();
    }
    ProviderContainer& container() {
        if (!container_) {
            ProviderContainer::Options o;
            o.overrides.push_back(sharedPreferencesProvider.overrideWithValue(prefs_));
            o.overrides.push_back(
                platformBrightnessProvider.overrideWithValue(PlatformBrightness{[this] { return desktop_; }}));
            container_ = std::make_unique<ProviderContainer>(o);
        }
        return *container_;
    }
    ThemeMode mode() { return platform::read(container(), themeProvider); }
    std::shared_ptr<ThemeNotifier> notifier() { return platform::notifier(container(), themeProvider); }

    platform::TestEventLoop loop_;
    std::string dir_;
    std::shared_ptr<platform::FilePreferences> prefs_;
    std::unique_ptr<ProviderContainer> container_;
    Brightness desktop_ = Brightness::light;
};

}  // namespace

TEST_F(ThemeModeTest, StoredValueDecidesTheMode) {
    EXPECT_EQ(mode(), ThemeMode::system);  // fresh installation
    (void)prefs_->setBool(kDarkModeKey, true);
    loop_.runUntilIdle();
    container_.reset();
    EXPECT_EQ(mode(), ThemeMode::dark);
    (void)prefs_->setBool(kDarkModeKey, false);
    loop_.runUntilIdle();
    container_.reset();
    EXPECT_EQ(mode(), ThemeMode::light);
}

TEST_F(ThemeModeTest, SystemModeFollowsTheDesktop) {
    auto keep = platform::listen(container(), currentThemeBrightnessProvider, [](const Brightness*, const Brightness&) {});
    desktop_ = Brightness::dark;
    container_.reset();
    EXPECT_EQ(platform::read(container(), currentThemeBrightnessProvider), Brightness::dark);
    // Recomputed only when the mode changes, not when the desktop does.
    auto sub = platform::listen(container(), currentThemeBrightnessProvider, [](const Brightness*, const Brightness&) {});
    desktop_ = Brightness::light;
    loop_.runUntilIdle();
    EXPECT_EQ(platform::read(container(), currentThemeBrightnessProvider), Brightness::dark);
    notifier()->setThemeWithCallback(ThemeMode::light, nullptr);
    loop_.runUntilIdle();
    EXPECT_EQ(platform::read(container(), currentThemeBrightnessProvider), Brightness::light);
    sub.close();
}

TEST_F(ThemeModeTest, ToggleStartsFromWhatIsShown) {
    desktop_ = Brightness::dark;
    EXPECT_EQ(mode(), ThemeMode::system);
    notifier()->toggleTheme();
    loop_.runUntilIdle();
    EXPECT_EQ(mode(), ThemeMode::light);
    EXPECT_EQ(prefs_->getBool(kDarkModeKey), std::optional<bool>(false));
    notifier()->toggleTheme();
    loop_.runUntilIdle();
    EXPECT_EQ(mode(), ThemeMode::dark);
    EXPECT_EQ(prefs_->getBool(kDarkModeKey), std::optional<bool>(true));
    // Kept in the file for the next start.
    EXPECT_EQ(openPrefs()->getBool(kDarkModeKey), std::optional<bool>(true));
}

TEST_F(ThemeModeTest, ChoosingSystemRemovesTheKey) {
    (void)prefs_->setBool(kDarkModeKey, true);
    loop_.runUntilIdle();
    notifier()->setThemeWithCallback(ThemeMode::system, nullptr);
    loop_.runUntilIdle();
    EXPECT_FALSE(prefs_->containsKey(kDarkModeKey));
    container_.reset();
    EXPECT_EQ(mode(), ThemeMode::system);
}

TEST_F(ThemeModeTest, CallbackRuns450msLaterEvenWithoutAChange) {
    int calls = 0;
    EXPECT_EQ(mode(), ThemeMode::system);
    notifier()->setThemeWithCallback(ThemeMode::system, [&] { ++calls; });
    EXPECT_EQ(mode(), ThemeMode::system);
    loop_.advance(449ms);
    EXPECT_EQ(calls, 0);
    loop_.advance(1ms);
    EXPECT_EQ(calls, 1);
    loop_.advance(2s);
    EXPECT_EQ(calls, 1);
}

TEST_F(ThemeModeTest, ModeIsPublishedBeforeTheStoreConfirms) {
    notifier()->setThemeWithCallback(ThemeMode::dark, nullptr);
    EXPECT_EQ(mode(), ThemeMode::dark);  // no loop turn yet
}

TEST(EnhancedThemeTransition, SecondChangeWithin400msShowsButDoesNotRestart) {
    platform::TestEventLoop loop;
    std::vector<Brightness> shown, changed;
    EnhancedThemeTransition t(loop, [&](Brightness b) { shown.push_back(b); },
                              [&](Brightness b) { changed.push_back(b); });
    t.update(Brightness::light);  // first theme: no transition
    EXPECT_FALSE(t.running());
    t.update(Brightness::dark);
    EXPECT_TRUE(t.running());
    loop.advance(200ms);
    t.update(Brightness::light);
    EXPECT_EQ(shown.back(), Brightness::light);
    EXPECT_EQ(changed, std::vector<Brightness>{Brightness::dark});
    loop.advance(200ms);
    EXPECT_FALSE(t.running());
    t.update(Brightness::light);  // same theme: nothing
    EXPECT_FALSE(t.running());
    t.update(Brightness::dark);
    EXPECT_EQ(changed, (std::vector<Brightness>{Brightness::dark, Brightness::dark}));
}

TEST(EnhancedThemeTransition, EaseInOutCubic) {
    EXPECT_DOUBLE_EQ(EnhancedThemeTransition::easedProgress(0ms), 0);
    EXPECT_DOUBLE_EQ(EnhancedThemeTransition::easedProgress(200ms), 0.5);
    EXPECT_DOUBLE_EQ(EnhancedThemeTransition::easedProgress(400ms), 1);
    EXPECT_DOUBLE_EQ(EnhancedThemeTransition::easedProgress(100ms), 0.0625);
}

TEST(ThemeAnimationUtils, Styles) {
    EXPECT_EQ(ThemeAnimationUtils::lightStyle().navigationBarColor, Color(0xFFFAF8F3));
    EXPECT_EQ(ThemeAnimationUtils::darkStyle().navigationBarColor, Color(0xFF13110D));
    EXPECT_EQ(ThemeAnimationUtils::darkStyle().statusBarIcons, Brightness::light);
    ThemeAnimationUtils::animateSystemOverlay(Brightness::dark);
    EXPECT_EQ(ThemeAnimationUtils::lastApplied(), &ThemeAnimationUtils::darkStyle());
    ThemeAnimationUtils::animateSystemOverlay(Brightness::light);
    EXPECT_EQ(ThemeAnimationUtils::lastApplied(), &ThemeAnimationUtils::lightStyle());
}
