#pragma once
// A signed-in and a signed-out router over real preferences in a temporary
// directory, on the virtual clock.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/config/root/root_providers.h"
#include "app/config/router/app_router.h"
#include "platform/async/test_event_loop.h"
#include "platform/prefs/file_preferences.h"
#include "platform/state/providers.h"

namespace quorvane::testing {

class RouterFixture : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qv-router-XXXXXX";
        dir = mkdtemp(tmpl);
        platform::FilePreferences::Options o;
        o.path = dir + "/preferences.json";
        auto f = platform::FilePreferences::open(o);
        loop.runUntilIdle();
        prefs = f.get();
        PendingOAuthAuthorize::clear();
        restart();
    }
    // A new start of the program over the same preferences: a new root
    // container, which makes its own routers.
    void restart() {
        platform::ProviderContainer::Options options;
        options.overrides.push_back(
            sharedPreferencesProvider.overrideWithValue(std::static_pointer_cast<platform::Preferences>(prefs)));
        for (const auto& o : rootOverrides) options.overrides.push_back(o);
        options.overrides.push_back(routerHooksProvider.overrideWithValue(std::shared_ptr<const RouterHooks>(hooks)));
        container = std::make_unique<platform::ProviderContainer>(std::move(options));
    }
    void TearDown() override {
        loop.runUntilIdle();
        PendingOAuthAuthorize::clear();
        container.reset();
        prefs.reset();
        loop.runUntilIdle();
        std::filesystem::remove_all(dir);
    }

    std::shared_ptr<platform::Router> signedIn() {
        auto r = AppRouter::authenticatedRouterConfig(*container);
        r->attachContainer(container.get());
        return r;
    }
    std::shared_ptr<platform::Router> signedOut() {
        auto r = AppRouter::loginRouterConfig(*container);
        r->attachContainer(container.get());
        return r;
    }
    std::string go(const std::shared_ptr<platform::Router>& r, const std::string& location) {
        r->go(location);
        loop.runUntilIdle();
        return r->location();
    }
    void notFirstLaunch() { prefs->setBool(AppRouter::kFirstTimeKey, false).ignore(); }
    void signInAs(const std::string& uid) { prefs->setString("AUTHENTICATED_USER_ID", uid).ignore(); }
    std::optional<std::string> pref(const char* key) { return prefs->getString(key); }
    bool noStashKeys() {
        return !prefs->containsKey(AppRouter::kIntendedRouteKey) && !prefs->containsKey(AppRouter::kIntendedRouteUidKey) &&
               !prefs->containsKey(AppRouter::kIntendedRouteAtKey) &&
               !prefs->containsKey(AppRouter::kReplaceableRouteKey);
    }

    platform::TestEventLoop loop;
    // Added to the container's overrides by SetUp.
    std::vector<platform::ProviderOverride> rootOverrides;
    // What the routers read from the container; tests replace hooks here.
    std::shared_ptr<RouterHooks> hooks = std::make_shared<RouterHooks>(RouterHooks::defaults());
    std::string dir;
    std::shared_ptr<platform::FilePreferences> prefs;
    std::unique_ptr<platform::ProviderContainer> container;
};

}  // namespace quorvane::testing
