// The captured authorize request, its replay and the consent decision
// against loopback servers, and the values read from the backend's answers.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/services/auth/oauth/oauth_connect.h"
#include "platform/async/test_event_loop.h"
#include "platform/http/vexo.h"
#include "platform/router/uri.h"
#include "tests/platform/http/loopback_server.h"

using namespace quorvane;
using nlohmann::ordered_json;
using namespace std::chrono_literals;

namespace {

using Query = std::map<std::string, std::string>;

TEST(OAuthAuthorizeRequestTest, ReadFromASignInLocation) {
    platform::TestEventLoop loop;
    const Query bare = {{"client_id", "c1"}, {"redirect_uri", "http://127.0.0.1:9/cb"}, {"code_challenge", "x"}};
    auto r = OAuthAuthorizeRequest::fromQueryParameters(bare);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->codeChallengeMethod, "S256");
    EXPECT_EQ(r->responseType, "code");
    EXPECT_EQ(r->scope, std::nullopt);
    EXPECT_EQ(r->toString(), "OAuthAuthorizeRequest(client_id: c1)");

    Query emptyMethod = bare;
    emptyMethod["code_challenge_method"] = "";
    emptyMethod["scope"] = "";
    emptyMethod["state"] = "s1";
    auto e = OAuthAuthorizeRequest::fromQueryParameters(emptyMethod);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->codeChallengeMethod, "");
    EXPECT_EQ(e->scope, std::nullopt);
    EXPECT_EQ(e->state, "s1");
    const std::vector<std::pair<std::string, std::string>> order = {
        {"response_type", "code"},   {"client_id", "c1"},           {"redirect_uri", "http://127.0.0.1:9/cb"},
        {"state", "s1"},             {"code_challenge", "x"},       {"code_challenge_method", ""}};
    EXPECT_EQ(e->toQueryParameters(), order);

    Query missing = bare;
    missing.erase("code_challenge");
    EXPECT_FALSE(OAuthAuthorizeRequest::fromQueryParameters(missing));

    // A "next" authorize location wins; a "next" elsewhere falls back.
    Query withNext = bare;
    withNext["next"] = "/sso/oauth/authorize?client_id=inner&redirect_uri=http%3A%2F%2Fh%2Fcb&code_challenge=y";
    EXPECT_EQ(OAuthAuthorizeRequest::fromQueryParameters(withNext)->clientId, "inner");
    withNext["next"] = "/feed?client_id=inner&redirect_uri=http%3A%2F%2Fh%2Fcb&code_challenge=y";
    EXPECT_EQ(OAuthAuthorizeRequest::fromQueryParameters(withNext)->clientId, "c1");
}

TEST(OAuthAuthorizeRequestTest, APendingRequestLastsTenMinutesAndIsTakenOnce) {
    platform::TestEventLoop loop;
    PendingOAuthAuthorize::set(*OAuthAuthorizeRequest::fromQueryParameters(
        {{"client_id", "c1"}, {"redirect_uri", "http://h/cb"}, {"code_challenge", "x"}}));
    loop.advance(9min + 59s);
    EXPECT_TRUE(PendingOAuthAuthorize::pending());
    loop.advance(1s);
    EXPECT_FALSE(PendingOAuthAuthorize::pending());
    EXPECT_EQ(PendingOAuthAuthorize::take(), std::nullopt);

    PendingOAuthAuthorize::set(*OAuthAuthorizeRequest::fromQueryParameters(
        {{"client_id", "c2"}, {"redirect_uri", "http://h/cb"}, {"code_challenge", "x"}}));
    auto taken = PendingOAuthAuthorize::take();
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->clientId, "c2");
    EXPECT_FALSE(PendingOAuthAuthorize::pending());
}

TEST(OAuthConsentChallengeTest, FieldsAndDefaults) {
    auto bare = OAuthConsentChallenge::fromJson(ordered_json{{"consent_required", true}, {"consent_token", "t"}});
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->clientName, "An app");
    EXPECT_EQ(bare->clientId, "");
    EXPECT_TRUE(bare->scopes.empty());
    EXPECT_EQ(bare->redirectHost, "");
    EXPECT_EQ(bare->consentEndpoint, "/sso/oauth/consent");
    EXPECT_FALSE(bare->hasExpiredAt(platform::DateTime::utc(2100)));
    EXPECT_EQ(bare->remainingAt(platform::DateTime::utc(2100)), std::nullopt);
    EXPECT_EQ(bare->clientHost(), std::nullopt);
    EXPECT_EQ(bare->decisionBody(false), (ordered_json{{"consent_token", "t"}, {"decision", "deny"}}));

    EXPECT_FALSE(OAuthConsentChallenge::fromJson(ordered_json{{"consent_required", true}, {"consent_token", ""}}));
    EXPECT_FALSE(OAuthConsentChallenge::fromJson(ordered_json{{"consent_required", "true"}, {"consent_token", "t"}}));

    auto full = OAuthConsentChallenge::fromJson(ordered_json::parse(R"({
        "consent_required": true, "consent_token": "t", "state": "ignored",
        "client": {"client_id": "case-helper", "name": "Case Helper", "client_uri": "https://case-helper.example:8443/about"},
        "scopes": [{"scope": "profile:read", "description": ""}, {"description": "no scope"}, "text",
                   {"scope": "cases:read", "description": "Read your cases"}],
        "redirect_uri": "https://case-helper.example/oauth/callback",
        "expires_at": "2030-01-01T00:10:00Z"})"));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->clientId, "case-helper");
    EXPECT_EQ(full->clientName, "Case Helper");
    EXPECT_EQ(full->clientHost(), "case-helper.example:8443");
    const std::vector<OAuthConsentScope> scopes = {{"profile:read", "profile:read"}, {"cases:read", "Read your cases"}};
    EXPECT_EQ(full->scopes, scopes);
    EXPECT_EQ(full->redirectHost, "case-helper.example");
    EXPECT_EQ(full->remainingAt(platform::DateTime::utc(2030, 1, 1, 0, 9, 0)), std::chrono::microseconds(60s));
    EXPECT_FALSE(full->hasExpiredAt(platform::DateTime::utc(2030, 1, 1, 0, 9, 59)));
    EXPECT_TRUE(full->hasExpiredAt(platform::DateTime::utc(2030, 1, 1, 0, 10, 0)));
    EXPECT_LT(full->remainingAt(platform::DateTime::utc(2030, 1, 1, 0, 11))->count(), 0);
}

TEST(OAuthConsentChallengeTest, TheDecisionPathStaysOnTheOAuthEndpoints) {
    const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
        {std::nullopt, "/sso/oauth/consent"},
        {"", "/sso/oauth/consent"},
        {"https://elsewhere.example/sso/oauth/consent", "/sso/oauth/consent"},
        {"//elsewhere.example/sso/oauth/consent", "/sso/oauth/consent"},
        {"/api/users/me", "/sso/oauth/consent"},
        {"/sso/oauth/../../api/users/me", "/sso/oauth/consent"},
        {"/sso/oauth/consent/v2?x=1#f", "/sso/oauth/consent/v2"},
    };
    for (const auto& [given, expected] : cases) EXPECT_EQ(safeConsentEndpoint(given), expected) << given.value_or("(none)");
}

TEST(OAuthConsentChallengeTest, OnlyAddressesBackToTheRedirectHostMayBeOpened) {
    struct Case {
        std::string target, scheme, host;
        bool safe;
    };
    const std::vector<Case> cases = {
        {"http://127.0.0.1:47011/callback?code=1", "http", "127.0.0.1", true},
        {"HTTPS://Case-Helper.example/cb", "https", "case-helper.example", true},
        {"casehelper://case-helper.example/cb", "casehelper", "case-helper.example", true},
        {"casehelper://elsewhere.example/cb", "casehelper", "case-helper.example", false},
        {"https://evil.example/cb", "https", "case-helper.example", false},
        {"https://case-helper.example@evil.example/cb", "https", "case-helper.example", false},
        {"file:///etc/passwd", "https", "", false},
        {"javascript:alert(1)", "https", "", false},
        {"/relative", "https", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isSafeLaunchTarget(platform::Uri::parse(c.target), c.scheme, c.host), c.safe) << c.target;
}

TEST(ConnectedAppTest, ReadFromAnEntry) {
    auto bare = ConnectedApp::fromJson(ordered_json{{"client_id", "c1"}, {"scopes", {"a", "", 3, "b"}}});
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->name, "c1");
    EXPECT_EQ(bare->connectedAt.microsecondsSinceEpoch(), 0);
    EXPECT_EQ(bare->lastUsedAt, std::nullopt);
    EXPECT_EQ(bare->scopes, (std::vector<std::string>{"a", "b"}));
    auto full = ConnectedApp::fromJson(ordered_json{
        {"client_id", "c1"}, {"name", "Notes"}, {"connected_at", "2030-01-01T00:00:00Z"}, {"last_used_at", "2030-01-02T00:00:00Z"}});
    EXPECT_EQ(full->name, "Notes");
    EXPECT_EQ(full->connectedAt.microsecondsSinceEpoch(), platform::DateTime::utc(2030).microsecondsSinceEpoch());
    EXPECT_FALSE(full->connectedAt.isUtc());
    ASSERT_TRUE(full->lastUsedAt);
    EXPECT_FALSE(ConnectedApp::fromJson(ordered_json{{"name", "no id"}}));
    EXPECT_FALSE(ConnectedApp::fromJson(ordered_json{{"client_id", ""}}));
    EXPECT_THROW(ConnectedApp::fromJson(ordered_json{{"client_id", "c1"}, {"connected_at", 5}}), std::exception);
}

class OAuthLoopbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.server().Get("/sso/oauth/authorize", [this](const httplib::Request&, httplib::Response& res) {
            res.status = status;
            if (!location.empty()) res.set_header("Location", location);
            res.set_content(body, "application/json");
        });
        server.server().Post(R"(/sso/oauth/.*)", [this](const httplib::Request&, httplib::Response& res) {
            res.status = status;
            res.set_content(body, "application/json");
        });
        server.start();
        platform::BaseOptions options;
        options.baseUrl = server.url() + "/sso";
        sso = platform::Vexo::create(options);
        options.baseUrl = server.url();
        api = platform::Vexo::create(options);
    }
    OAuthLaunch recorder() {
        return [this](const std::string& url) {
            launched.push_back(url);
            return platform::makeReadyFuture();
        };
    }

    platform::TestEventLoop loop;
    testing_http::LoopbackServer server;
    std::shared_ptr<platform::Vexo> sso, api;
    int status = 200;
    std::string location, body = "{}";
    std::vector<std::string> launched;
};

TEST_F(OAuthLoopbackTest, TheReplayOfTheAuthorizeRequest) {
    const OAuthAuthorizeRequest request = *OAuthAuthorizeRequest::fromQueryParameters(
        {{"client_id", "chairside-notes"}, {"redirect_uri", "http://127.0.0.1:47011/callback"},
         {"code_challenge", "abc"}, {"state", "s1"}});
    OAuthAuthorizeResumer resumer(sso, recorder());
    EXPECT_EQ(resumer.authorizeEndpoint(), server.url() + "/sso/oauth/authorize");
    struct Case {
        int status;
        std::string location, body;
        OAuthResumeStatus expected;
        bool opens;
    };
    const std::vector<Case> cases = {
        {302, "http://127.0.0.1:47011/callback?code=c0de&state=s1", "", OAuthResumeStatus::completed, true},
        {303, "http://127.0.0.1:47011/callback?code=&error=access_denied", "", OAuthResumeStatus::refused, true},
        {307, "http://127.0.0.1:47011/callback?error=access_denied", "", OAuthResumeStatus::refused, true},
        {302, "https://quorvane.example/app/login?next=x", "", OAuthResumeStatus::notSignedIn, false},
        {302, "/login", "", OAuthResumeStatus::notSignedIn, false},
        {302, "https://evil.example/callback?code=c0de", "", OAuthResumeStatus::failed, false},
        {308, "http://127.0.0.1:47011/callback?code=c0de", "", OAuthResumeStatus::failed, false},
        {302, "", "", OAuthResumeStatus::failed, false},
        {503, "", "", OAuthResumeStatus::consentUnavailable, false},
        {200, "", "not json", OAuthResumeStatus::failed, false},
        {200, "", R"({"consent_required": false, "consent_token": "t"})", OAuthResumeStatus::failed, false},
        {500, "", "{}", OAuthResumeStatus::failed, false},
    };
    for (const auto& c : cases) {
        status = c.status;
        location = c.location;
        body = c.body;
        launched.clear();
        auto result = resumer.resume(request, "the-token");
        loop.runUntilIdle();
        ASSERT_TRUE(result.isReady()) << c.status << " " << c.location;
        EXPECT_EQ(result.get().status, c.expected) << c.status << " " << c.location;
        EXPECT_EQ(launched.size(), c.opens ? 1u : 0u) << c.status << " " << c.location;
        if (c.opens) {
            EXPECT_EQ(result.get().location, c.location);
        }
        EXPECT_FALSE(result.get().challenge.has_value());
    }
    auto seen = server.requests().back();
    EXPECT_EQ(seen.headers.find("Authorization")->second, "Bearer the-token");
    EXPECT_EQ(seen.params.find("client_id")->second, "chairside-notes");
    EXPECT_EQ(seen.params.find("code_challenge_method")->second, "S256");
    EXPECT_EQ(seen.params.find("state")->second, "s1");
    EXPECT_EQ(seen.params.count("scope"), 0u);

    // A consent challenge comes back with the request's redirect scheme.
    status = 200;
    location.clear();
    body = R"({"consent_required": true, "consent_token": "tok", "client": {"client_id": "chairside-notes"},
               "redirect_host": "127.0.0.1:47011"})";
    auto consent = resumer.resume(request, "the-token");
    loop.runUntilIdle();
    ASSERT_TRUE(consent.isReady());
    EXPECT_EQ(consent.get().status, OAuthResumeStatus::consentRequired);
    ASSERT_TRUE(consent.get().challenge);
    EXPECT_EQ(consent.get().challenge->consentToken, "tok");
    EXPECT_EQ(consent.get().challenge->clientName, "chairside-notes");
    EXPECT_EQ(consent.get().challenge->redirectScheme, "http");

    // Nobody answers.
    server.stop();
    auto unreachable = resumer.resume(request, "the-token");
    loop.runUntilIdle();
    ASSERT_TRUE(unreachable.isReady());
    EXPECT_EQ(unreachable.get().status, OAuthResumeStatus::failed);
}

TEST_F(OAuthLoopbackTest, TheDecision) {
    OAuthConsentChallenge challenge = *OAuthConsentChallenge::fromJson(ordered_json{
        {"consent_required", true}, {"consent_token", "tok"}, {"redirect_host", "127.0.0.1:47012"},
        {"consent_endpoint", "/sso/oauth/consent"}});
    challenge.redirectScheme = "http";
    OAuthConsentService service(api, recorder());
    EXPECT_EQ(service.endpointFor(challenge), server.url() + "/sso/oauth/consent");
    struct Case {
        int status;
        std::string body;
        OAuthConsentOutcome expected;
        bool opens;
    };
    const std::vector<Case> cases = {
        {200, R"({"redirect_to": "http://127.0.0.1:47012/callback?code=1"})", OAuthConsentOutcome::answered, true},
        {200, R"({"redirect_to": "https://evil.example/callback?code=1"})", OAuthConsentOutcome::failed, false},
        {200, R"({"redirect_to": "/no/scheme"})", OAuthConsentOutcome::failed, false},
        {200, R"({"redirect_to": ""})", OAuthConsentOutcome::failed, false},
        {200, "[]", OAuthConsentOutcome::failed, false},
        {400, "{}", OAuthConsentOutcome::startAgain, false},
        {401, "{}", OAuthConsentOutcome::startAgain, false},
        {403, "{}", OAuthConsentOutcome::startAgain, false},
        {404, "{}", OAuthConsentOutcome::startAgain, false},
        {503, "{}", OAuthConsentOutcome::unavailable, false},
        {302, "{}", OAuthConsentOutcome::failed, false},
        {500, "{}", OAuthConsentOutcome::failed, false},
    };
    for (const auto& c : cases) {
        status = c.status;
        body = c.body;
        launched.clear();
        auto result = service.decide(challenge, true);
        loop.runUntilIdle();
        ASSERT_TRUE(result.isReady()) << c.status << " " << c.body;
        EXPECT_EQ(result.get().outcome, c.expected) << c.status << " " << c.body;
        EXPECT_TRUE(result.get().allowed);
        EXPECT_EQ(launched.size(), c.opens ? 1u : 0u) << c.status << " " << c.body;
    }
    auto seen = server.requests().back();
    EXPECT_EQ(seen.path, "/sso/oauth/consent");
    EXPECT_EQ(ordered_json::parse(seen.body), (ordered_json{{"consent_token", "tok"}, {"decision", "allow"}}));
    EXPECT_EQ(seen.headers.find("Accept")->second, "application/json");

    status = 403;
    auto denied = service.decide(challenge, false);
    loop.runUntilIdle();
    EXPECT_FALSE(denied.get().allowed);
    EXPECT_EQ(ordered_json::parse(server.requests().back().body)["decision"], "deny");
}

}  // namespace
