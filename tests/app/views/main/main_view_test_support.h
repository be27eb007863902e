#pragma once
// What the tests of the signed-in main page share: preferences in a scratch
// directory behind Storage, the signed-in router reset around each test, and
// the order things are taken down in (window, then router, then container).
#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/config/router/app_router.h"
#include "app/config/router/router_hooks.h"
#include "app/config/theme/theme_style.h"
#include "app/utils/storage.h"
#include "app/views/main/main_page.h"
#include "platform/prefs/file_preferences.h"
#include "platform/router/router.h"
#include "platform/state/provider.h"
#include "platform/state/provider_container.h"
#include "tests/app/services/auth/store/memory_store.h"
#include "tests/app/views/view_test_support.h"

namespace quorvane::viewtest {

class MainViewTest : public ::testing::Test {
protected:
    // GTK with the application's light theme and the fonts it brings: without
    // the icon font an icon is as wide as its name.
    static void startThemedGtk() {
        startGtk();
        ThemeStyle::instance().apply(Brightness::light, false);
    }
    void SetUp() override {
        char tmpl[] = "/tmp/qv-main-view-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        prefs = store_testing::openPlain(loop, dir + "/preferences.json");
        Storage::ensureInitialized(prefs).ignore();
        loop.runUntilIdle();
        PendingOAuthAuthorize::clear();
    }
    // The routers' hooks with the main page registered, as the production
    // wiring registers it.
    static platform::ProviderOverride mainPageRegistered() {
        auto hooks = std::make_shared<RouterHooks>(RouterHooks::defaults());
        hooks->pages["main"] = buildMainPage;
        return routerHooksProvider.overrideWithValue(std::shared_ptr<const RouterHooks>(std::move(hooks)));
    }
    void TearDown() override {
        window.reset();
        settle(loop, 2);
        PendingOAuthAuthorize::clear();
        container.reset();
        Storage::reset();
        prefs.reset();
        loop.runUntilIdle();
        std::filesystem::remove_all(dir);
    }

    platform::TestEventLoop loop;
    std::string dir;
    std::shared_ptr<platform::FilePreferences> prefs;
    std::unique_ptr<platform::ProviderContainer> container;
    std::shared_ptr<platform::Router> router;
    std::unique_ptr<Gtk::Window> window;
};

}  // namespace quorvane::viewtest
