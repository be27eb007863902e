#pragma once
// What the session tests share: a virtual-time loop, a preferences file in a
// private temporary folder and a container that reads it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/config/root/root_providers.h"
#include "app/services/auth/session/credential_access.h"
#include "platform/async/test_event_loop.h"
#include "platform/prefs/file_preferences.h"
#include "platform/state/providers.h"
#include "platform/time/date_time.h"

namespace quorvane {

class SessionTestBase : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/quorvane-session-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        platform::FilePreferences::Options options;
        options.path = dir + "/preferences.json";
        auto opened = platform::FilePreferences::open(options);
        loop.runUntilIdle();
        prefs = opened.get();
        session_credentials::setLatch(false);
    }
    void TearDown() override {
        container.reset();
        loop.runUntilIdle();
        prefs.reset();
        session_credentials::setLatch(false);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    platform::ProviderContainer& makeContainer(std::vector<platform::ProviderOverride> extra = {}) {
        platform::ProviderContainer::Options options;
        options.overrides.push_back(
            sharedPreferencesProvider.overrideWithValue(std::static_pointer_cast<platform::Preferences>(prefs)));
        for (auto& o : extra) options.overrides.push_back(std::move(o));
        container = std::make_unique<platform::ProviderContainer>(std::move(options));
        return *container;
    }

    void storeSession(const std::string& token, const std::string& refresh, const std::string& uid,
                      const std::string& expiresAt) {
        prefs->setString(kTokenKey, token).ignore();
        prefs->setString(kRefreshTokenKey, refresh).ignore();
        prefs->setString(kUserIdKey, uid).ignore();
        prefs->setString(kExpiresAtKey, expiresAt).ignore();
    }
    std::string inOneHour() const {
        return platform::DateTime::fromWallTime(loop.wallNow(), true).add(std::chrono::hours(1)).toIso8601();
    }

    platform::TestEventLoop loop;
    std::string dir;
    std::shared_ptr<platform::FilePreferences> prefs;
    std::unique_ptr<platform::ProviderContainer> container;
};

}  // namespace quorvane
