#pragma once
// The local backend in this process and a container of a signed-in member's
// own over it, for the about-you flow's tests: faults on chosen routes, the
// member's record as the backend has it, a loop whose virtual time moves on
// while answers are awaited.
#include <gtest/gtest.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/api/api_config.h"
#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/config/root/root_providers.h"
#include "app/models/user/user_model.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/services/auth/store/credential_keys.h"
#include "app/views/onboarding/about_you/about_you_api.h"
#include "devserver/server/demo_seed.h"
#include "devserver/server/dev_server.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/repositories/signed_in_devserver.h"
#include "tests/platform/prefs/memory_preferences.h"

namespace quorvane::about_you_test {

using Json = nlohmann::ordered_json;
using devserver::demoMemberId;

inline std::string aboutYouEmailOf(const std::string& member) {
    if (member == "dana-reyes") return "demo@quorvane.test";
    std::string email = member;
    email[email.find('-')] = '.';
    return email + "@quorvane.test";
}

class AboutYouDevserverTest : public ::testing::Test {
protected:
    void SetUp() override { startServer(testing_repositories::devserverOptions()); }
    void TearDown() override {
        container.reset();
        loop.runUntilIdle();
        if (server) server->stop();
    }
    void startServer(devserver::DevServerOptions options) {
        container.reset();
        if (server) server->stop();
        options.testFaults = true;
        server = testing_repositories::startLoggingDevserver(std::move(options), logMutex, log);
        config = testing_repositories::devserverApiConfig(*server);
        signInAs("dana-reyes");
    }
    // A container of the member's own: the API client carries their token,
    // the preferences are `prefs` with the member signed in.
    void signInAs(const std::string& member) {
        container.reset();
        loop.runUntilIdle();
        me = demoMemberId(member);
        session = std::make_unique<testing_api::FakeSession>();
        session->bearer = tokenOf(member);
        prefs = std::make_shared<testing::MemoryPreferences>();
        prefs->values[kAuthenticatedUserId] = me;
        platform::ProviderContainer::Options o;
        for (auto& extra : extraOverrides()) o.overrides.push_back(std::move(extra));
        o.overrides.push_back(apiConfigProvider.overrideWithValue(config));
        o.overrides.push_back(restSessionHooksProvider.overrideWithValue(session->hooks()));
        o.overrides.push_back(currentUIDAsyncProvider.overrideWithValue(me));
        o.overrides.push_back(sharedPreferencesProvider.overrideWithValue(std::shared_ptr<platform::Preferences>(prefs)));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
    }
    // A test's own overrides, ahead of the fixture's.
    virtual std::vector<platform::ProviderOverride> extraOverrides() { return {}; }
    // The member's record as the backend answers it.
    UserModel memberRecord(const std::string& member) {
        httplib::Client client("127.0.0.1", server->port());
        auto r = client.Get(("/users/profile/" + demoMemberId(member)).c_str(),
                            httplib::Headers{{"Authorization", "Bearer " + tokenOf(member)}});
        EXPECT_TRUE(r && r->status == 200) << member;
        return UserModel{}.userFromJson(r ? Json::parse(r->body) : Json::object());
    }
    std::string tokenOf(const std::string& member) {
        httplib::Client client("127.0.0.1", server->port());
        auto r = client.Post("/sso/public/auth/v2",
                             Json{{"email", aboutYouEmailOf(member)}, {"password", "test-demo-password"}}.dump(),
                             "application/json");
        EXPECT_TRUE(r && r->status == 200) << member;
        return r ? Json::parse(r->body).value("access_token", "") : std::string();
    }
    void injectFault(const std::string& method, const std::string& route, int status, int count = 1) {
        httplib::Client client("127.0.0.1", server->port());
        auto r = client.Post("/test/faults",
                             Json{{"method", method}, {"route", route}, {"status", status}, {"count", count}}.dump(),
                             "application/json");
        ASSERT_TRUE(r && r->status == 200);
    }
    void clearFaults() {
        httplib::Client client("127.0.0.1", server->port());
        auto r = client.Delete("/test/faults");
        ASSERT_TRUE(r && r->status == 200);
    }
    std::shared_ptr<AboutYouApi> api() { return platform::read(*container, aboutYouApiProvider); }
    // Runs the loop, moving virtual time on so the client's retries of a
    // failed read come due, until `f` settles.
    template <class T>
    bool settle(const platform::Future<T>& f) {
        for (int i = 0; i < 3000 && !f.isReady(); ++i) {
            loop.runUntilIdle();
            if (f.isReady()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            loop.advance(std::chrono::milliseconds(50));
        }
        loop.runUntilIdle();
        return f.isReady();
    }
    // The same until `done` holds.
    template <class P>
    bool settleUntil(P done) {
        for (int i = 0; i < 3000 && !done(); ++i) {
            loop.runUntilIdle();
            if (done()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            loop.advance(std::chrono::milliseconds(50));
        }
        return done();
    }
    template <class T>
    T settled(platform::Future<T> f) {
        EXPECT_TRUE(settle(f));
        return f.get();
    }
    std::size_t requestsMade() {
        std::lock_guard lock(logMutex);
        return log.size();
    }
    static std::vector<std::string> names(const std::vector<PlaceHit>& hits) {
        std::vector<std::string> out;
        for (const PlaceHit& h : hits) out.push_back(h.name);
        return out;
    }

    platform::TestEventLoop loop;
    std::unique_ptr<devserver::DevServer> server;
    ApiConfig config;
    std::unique_ptr<testing_api::FakeSession> session;
    std::unique_ptr<platform::ProviderContainer> container;
    std::string me;
    std::shared_ptr<testing::MemoryPreferences> prefs;
    std::mutex logMutex;
    std::vector<std::string> log;
};

}  // namespace quorvane::about_you_test
