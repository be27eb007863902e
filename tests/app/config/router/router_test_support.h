#pragma once
// A signed-in and a signed-out router over real preferences in a temporary
// directory, on the virtual clock.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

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
        platform::ProviderContainer::Options options;
        options.overrides.push_back(
            sharedPreferencesProvider.overrideWithValue(std::static_pointer_cast<platform::Preferences>(prefs)));
        container = std::make_unique<platform::ProviderContainer>(std::move(options));
        AppRouter::resetForTest();
        RouterHooks::current() = RouterHooks::defaults();
    }
    void TearDown() override {
        loop.runUntilIdle();
        AppRouter::resetForTest();
        RouterHooks::current() = RouterHooks::defaults();
        container.reset();
        prefs.reset();
        loop.runUntilIdle();
        std::filesystem::remove_all(dir);
    }

    std::shared_ptr<platform::Router> signedIn() {
        auto r = AppRouter::authenticatedRouterConfig();
        r->attachContainer(container.get());
        return r;
    }
    std::shared_ptr<platform::Router> signedOut() {
        auto r = AppRouter::loginRouterConfig();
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
    std::string dir;
    std::shared_ptr<platform::FilePreferences> prefs;
    std::unique_ptr<platform::ProviderContainer> container;
};

}  // namespace quorvane::testing
