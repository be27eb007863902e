#include <gtest/gtest.h>

#include "app/config/root/app_version.h"
#include "app/config/root/main_tab.h"
#include "app/config/root/root_providers.h"
#include "app/flavors.h"
#include "app/utils/window.h"
#include "platform/async/test_event_loop.h"
#include "platform/prefs/preferences.h"
#include "platform/router/uri.h"
#include "platform/state/providers.h"

using namespace quorvane;
using namespace platform;

TEST(MainTabTest, DeclaredOrderAndIds) {
    const char* ids[] = {"feed", "personal", "veska", "colleagues", "messages", "spaces", "admin", "map", "me"};
    ASSERT_EQ(MainTabs::values().size(), 9u);
    for (std::size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(MainTabs::id(MainTabs::values()[i]), ids[i]);
        EXPECT_EQ(MainTabs::index(MainTabs::values()[i]), static_cast<int>(i));
    }
}

TEST(MainTabTest, FromIdIsExact) {
    EXPECT_EQ(MainTabs::fromId(std::string("map")), MainTab::map);
    EXPECT_EQ(MainTabs::fromId(std::string("veska")), MainTab::veska);
    EXPECT_FALSE(MainTabs::fromId(std::string("")));
    EXPECT_FALSE(MainTabs::fromId(std::nullopt));
    EXPECT_FALSE(MainTabs::fromId(std::string("Feed")));
    EXPECT_FALSE(MainTabs::fromId(std::string("VESKA")));
    EXPECT_FALSE(MainTabs::fromId(std::string(" me")));
    EXPECT_EQ(MainTabs::location(MainTab::me), "/?tab=me");
}

TEST(MainTabTest, FromUriTakesTheLastTabValue) {
    EXPECT_EQ(mainTabFromUri(Uri::parse("/?tab=veska")), MainTab::veska);
    EXPECT_FALSE(mainTabFromUri(Uri::parse("/")));
    EXPECT_FALSE(mainTabFromUri(Uri::parse("/?tab=")));
    EXPECT_EQ(mainTabFromUri(Uri::parse("/?tab=feed&tab=map")), MainTab::map);
    EXPECT_EQ(mainTabFromUri(Uri::parse(MainTabs::location(MainTab::map))), MainTab::map);
}

TEST(FlavorTest, UnsetUntilTheEntryPointSetsIt) {
    F::appFlavor.reset();
    EXPECT_EQ(F::name(), "");
    F::appFlavor = Flavor::prod;
    EXPECT_EQ(F::name(), "prod");
    F::appFlavor = Flavor::dev;
    EXPECT_EQ(F::name(), "dev");
    F::appFlavor.reset();
    EXPECT_EQ(resolveQuorvaneApplicationId(Flavor::dev), resolveQuorvaneApplicationId(Flavor::prod));
}

class RootProvidersTest : public ::testing::Test {
protected:
    TestEventLoop loop;
};

TEST_F(RootProvidersTest, PreferencesHaveNoValueWithoutTheStartUpsOverride) {
    ProviderContainer c;
    EXPECT_THROW(read(c, sharedPreferencesProvider), UnimplementedError);
    EXPECT_FALSE(read(c, fullscreenProvider));
    EXPECT_EQ(read(c, windowPreferencesProvider), nullptr);
}

TEST_F(RootProvidersTest, OverridesAreWhatEveryReadSees) {
    auto window = std::make_shared<WindowPreferences>();
    ProviderContainer::Options o;
    o.overrides.push_back(fullscreenProvider.overrideWithValue(true));
    o.overrides.push_back(windowPreferencesProvider.overrideWithValue(window));
    ProviderContainer c(std::move(o));
    EXPECT_TRUE(read(c, fullscreenProvider));
    EXPECT_EQ(read(c, windowPreferencesProvider), window);
}

class AppVersionTest : public ::testing::Test {
protected:
    void TearDown() override { AppVersion::reset(); }
    TestEventLoop loop;
};

TEST_F(AppVersionTest, VersionWithBuildNumber) {
    int reads = 0;
    AppVersion::setReader([&] {
        ++reads;
        return makeReadyFuture(AppVersion::PackageInfo{"2.3.1", "45"});
    });
    EXPECT_FALSE(AppVersion::text());
    auto a = AppVersion::load();
    auto b = AppVersion::load();
    EXPECT_FALSE(AppVersion::text());  // set later, not at once
    loop.runUntilIdle();
    EXPECT_EQ(AppVersion::text(), "2.3.1+45");
    EXPECT_EQ(reads, 1);
    EXPECT_TRUE(a.isReady() && b.isReady());
}

TEST_F(AppVersionTest, EmptyBuildNumberOrVersion) {
    AppVersion::setReader([] { return makeReadyFuture(AppVersion::PackageInfo{"2.3.1", ""}); });
    AppVersion::load().ignore();
    loop.runUntilIdle();
    EXPECT_EQ(AppVersion::text(), "2.3.1");
    AppVersion::reset();
    AppVersion::setReader([] { return makeReadyFuture(AppVersion::PackageInfo{"", "7"}); });
    AppVersion::load().ignore();
    loop.runUntilIdle();
    EXPECT_FALSE(AppVersion::text());
}

TEST_F(AppVersionTest, AnUnreadableVersionStaysAbsent) {
    AppVersion::setReader([]() -> Future<AppVersion::PackageInfo> { throw std::runtime_error("no package info"); });
    auto f = AppVersion::load();
    loop.runUntilIdle();
    EXPECT_NO_THROW(f.get());
    EXPECT_FALSE(AppVersion::text());
}

TEST_F(AppVersionTest, TheBuildsOwnVersionIsTheProjectVersion) {
    auto f = AppVersion::readBuildInfo();
    loop.runUntilIdle();
    EXPECT_FALSE(f.get().version.empty());
}
