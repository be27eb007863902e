// A revoke sent with an access token the sign-on service has stopped taking,
// against the local backend on loopback with the app's own credential seams:
// the 401 makes the token refresh trade the refresh token for a new pair,
// the revoke goes out once more with the new token, and the session is gone.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "app/api/rest_session_hooks.h"
#include "app/api/vexo_instance.h"
#include "app/repositories/privacy/privacy_controls_repository.h"
#include "app/services/auth/store/credential_hooks.h"
#include "app/services/auth/store/credential_keys.h"
#include "app/services/auth/store/token_refresh_service.h"
#include "devserver/server/demo_seed.h"
#include "platform/async/test_event_loop.h"
#include "platform/time/clock.h"
#include "tests/app/repositories/signed_in_devserver.h"
#include "tests/platform/prefs/memory_preferences.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

class PrivacyRevokeRefreshTest : public ::testing::Test {
protected:
    void SetUp() override {
        devserver::DevServerOptions options = testing_repositories::devserverOptions();
        serverNow = devserver::systemNow();
        options.clock = [this] { return serverNow.load(); };
        server = testing_repositories::startLoggingDevserver(std::move(options), mutex, lines);
        httplib::Client client("127.0.0.1", server->port());
        auto signedIn = client.Post("/sso/public/auth/v2",
                                    Json{{"email", "demo@quorvane.test"}, {"password", "test-demo-password"}}.dump(),
                                    "application/json");
        ASSERT_TRUE(signedIn && signedIn->status == 200);
        const Json tokens = Json::parse(signedIn->body);
        firstAccess = tokens.value("access_token", "");
        store = std::make_shared<testing::MemoryPreferences>();
        // Good for an hour by this computer's reckoning: only the server's
        // refusal can start the refresh.
        const auto expiry = platform::Clock::system().now().add(std::chrono::hours(1));
        for (const auto& [key, value] :
             {std::pair<const char*, std::string>{kAuthenticatedUserToken, firstAccess},
              {kAuthenticatedUserRefreshToken, tokens.value("refresh_token", "")},
              {kAuthenticatedUserId, devserver::demoMemberId("dana-reyes")},
              {kAuthenticatedUserTokenExpiresAt, tokenExpiryText(expiry)}}) {
            auto stored = store->setString(key, value);
            ASSERT_TRUE(testing_repositories::settleOn(loop, stored));
        }
        const ApiConfig config = testing_repositories::devserverApiConfig(*server);
        TokenRefreshService::Options refreshing;
        refreshing.config = config;
        service = TokenRefreshService::create(store, refreshing);
        auto hooks = std::make_shared<RestSessionHooks>();
        fillCredentialHooks(*hooks, store, service);
        repo = std::make_shared<PrivacyControlsRepositoryImpl>(VexoInstance::create(hooks, std::nullopt, config));
    }
    void TearDown() override {
        if (server) server->stop();
    }
    int seen(const std::string& prefix) {
        std::lock_guard lock(mutex);
        int n = 0;
        for (const auto& line : lines) n += line.rfind(prefix, 0) == 0;
        return n;
    }
    std::vector<ActiveSession> sessions() {
        auto listing = repo->sessions();
        EXPECT_TRUE(testing_repositories::settleOn(loop, listing));
        return listing.hasValue() ? listing.get() : std::vector<ActiveSession>{};
    }

    platform::TestEventLoop loop;
    std::atomic<std::int64_t> serverNow{0};
    std::mutex mutex;
    std::vector<std::string> lines;
    std::unique_ptr<devserver::DevServer> server;
    std::shared_ptr<testing::MemoryPreferences> store;
    std::shared_ptr<TokenRefreshService> service;
    std::shared_ptr<PrivacyControlsRepositoryImpl> repo;
    std::string firstAccess;
};

TEST_F(PrivacyRevokeRefreshTest, ARevokeWithAnExpiredAccessTokenRefreshesOnceAndSucceeds) {
    std::string web;
    for (const ActiveSession& s : sessions())
        if (s.deviceClass == "web" && !s.current) web = s.id;
    ASSERT_FALSE(web.empty()) << "the demo member's seeded browser session";

    // Past the access token's life on the server's clock, within the refresh token's.
    serverNow += 3600;
    const int deletes = seen("DELETE /sso/me/sessions/");
    auto revoking = repo->revokeSession(web);
    ASSERT_TRUE(testing_repositories::settleOn(loop, revoking));
    EXPECT_FALSE(revoking.hasError());
    EXPECT_EQ(seen("DELETE /sso/me/sessions/") - deletes, 2) << "refused once, then sent again";
    EXPECT_EQ(seen("POST /sso/oauth/token"), 1);
    EXPECT_NE(store->getString(kAuthenticatedUserToken), std::optional<std::string>(firstAccess)) << "a new pair stored";

    const auto left = sessions();
    EXPECT_FALSE(left.empty());
    for (const ActiveSession& s : left) EXPECT_NE(s.id, web);
}

}  // namespace
}  // namespace quorvane
