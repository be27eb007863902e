// Credentials never follow a redirect to another origin: the token refresh,
// the sign-in and revoke calls of the sign-on client and a family client's
// POST, each answered with a 307 to a second loopback server, which must
// receive nothing; a hop within the API origin is still followed.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/api/rest_session_hooks.h"
#include "app/api/vexo_instance.h"
#include "app/services/auth/store/credential_keys.h"
#include "app/services/auth/store/session_refresh_coordinator.h"
#include "app/services/auth/store/token_refresh_service.h"
#include "tests/app/services/auth/store/store_test_support.h"
#include "tests/platform/http/loopback_server.h"

using namespace quorvane;
using namespace store_testing;
using testing_http::LoopbackServer;

namespace {

class CredentialRedirectTest : public ::testing::Test {
protected:
    void SetUp() override {
        sessionRefreshCoordinator().reset();
        auto record = [](const httplib::Request&, httplib::Response& res) { res.set_content("{}", "application/json"); };
        elsewhere.server().Get(".*", record);
        elsewhere.server().Post(".*", record);
        elsewhere.start();
        // Every API path sends its caller on to the same path elsewhere,
        // but "/moved", which stays on the API origin.
        auto away = [this](const httplib::Request& req, httplib::Response& res) {
            res.set_redirect(elsewhere.url(req.path), 307);
        };
        api.server().Get("/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/here", 307); });
        api.server().Get("/here", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"at":"here"})", "application/json");
        });
        api.server().Get(".*", away);
        api.server().Post(".*", away);
        api.start();
        config.apiBaseUrl = api.url();
        config.oauthClientId = "11111111-2222-3333-4444-555555555555";
    }

    platform::TestEventLoop loop;
    TempDir dir;
    LoopbackServer elsewhere;
    LoopbackServer api;
    ApiConfig config;
};

template <class T>
platform::VexoException failureOf(platform::TestEventLoop& loop, const platform::Future<T>& f) {
    loop.runUntilIdle();
    EXPECT_TRUE(f.hasError());
    try {
        if (f.hasError()) std::rethrow_exception(f.error());
    } catch (const platform::VexoException& e) {
        return e;
    } catch (...) {
        ADD_FAILURE() << "not a VexoException";
    }
    return platform::VexoException::unknown(platform::RequestOptions{}, nullptr, "no failure");
}

}  // namespace

TEST_F(CredentialRedirectTest, TheRefreshTokenStaysWithTheSignOnOrigin) {
    auto store = openPlain(loop, dir.file("preferences.json"));
    store->setString(kAuthenticatedUserToken, jwt({{"sub", "u1"}, {"exp", 1}})).ignore();
    store->setString(kAuthenticatedUserRefreshToken, "R1").ignore();
    store->setString(kAuthenticatedUserId, "u1").ignore();
    loop.runUntilIdle();
    TokenRefreshService::Options options;
    options.config = config;
    auto service = TokenRefreshService::create(store, options);
    EXPECT_FALSE(settled(loop, service->refresh()));
    EXPECT_EQ(api.count("/sso/oauth/token"), 1u);
    EXPECT_TRUE(elsewhere.requests().empty());
    EXPECT_EQ(store->getString(kAuthenticatedUserRefreshToken), "R1");
}

TEST_F(CredentialRedirectTest, SignInRevokeAndAFamilyPostNeverReachTheSecondOrigin) {
    auto sso = buildSsoPublicVexo(config);
    auto hooks = std::make_shared<RestSessionHooks>();
    hooks->currentBearer = [] { return std::optional<std::string>("member-bearer"); };
    auto family = VexoInstance::create(hooks, std::nullopt, config);
    struct Case {
        const char* name;
        platform::Future<platform::Response> request;
        const char* path;
    };
    std::vector<Case> cases;
    cases.push_back({"sign-in", sso->post("/public/auth/v2", Json{{"email", "ana@example.com"}, {"password", "pw"}}),
                     "/sso/public/auth/v2"});
    cases.push_back({"revoke", sso->post("/oauth/revoke", Json{{"token", "R1"}}), "/sso/oauth/revoke"});
    cases.push_back({"family POST", family->client()->post("/posts", Json{{"content", "a case"}}), "/posts"});
    for (auto& c : cases) {
        auto e = failureOf(loop, c.request);
        // The caller sees the refused hop.
        EXPECT_EQ(e.type, platform::VexoExceptionType::badResponse) << c.name;
        EXPECT_EQ(e.statusCode(), 307) << c.name;
        EXPECT_EQ(api.count(c.path), 1u) << c.name;
    }
    EXPECT_TRUE(elsewhere.requests().empty());

    // Within the API origin a redirect is still followed, the bearer along.
    auto moved = family->client()->get("/moved");
    loop.runUntilIdle();
    ASSERT_TRUE(moved.hasValue());
    EXPECT_EQ(moved.get().statusCode, 200);
    EXPECT_EQ(api.last().path, "/here");
    EXPECT_EQ(api.last().header("Authorization"), "Bearer member-bearer");
}
