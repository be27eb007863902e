// The token refresh against a real sign-on server on loopback, on the
// virtual clock: what is sent, what is stored, the outcomes, the single
// flight and the waits through an outage, and the REST client's seams.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <mutex>

#include "app/api/rest_session_hooks.h"
#include "app/api/vexo_instance.h"
#include "app/services/auth/store/auth_failure_reporter.h"
#include "app/services/auth/store/credential_hooks.h"
#include "app/services/auth/store/credential_keys.h"
#include "app/services/auth/store/secure_credential_preferences.h"
#include "app/services/auth/store/session_preferences.h"
#include "app/services/auth/store/session_refresh_coordinator.h"
#include "app/services/auth/store/token_refresh_service.h"
#include "tests/app/services/auth/store/store_test_support.h"
#include "tests/platform/http/loopback_server.h"

using namespace quorvane;
using namespace store_testing;
using namespace std::chrono_literals;
using platform::DateTime;
using platform::Future;
using testing_http::LoopbackServer;

namespace {

constexpr std::int64_t kNow = 1893499200;  // 2030-01-01T12:00:00Z
const char* const kClientId = "11111111-2222-3333-4444-555555555555";
const char* const kTokenPath = "/sso/oauth/token";

// The credential store seen through a reload that lets "another writer" in.
class InterleavedStore final : public platform::Preferences {
public:
    explicit InterleavedStore(std::shared_ptr<platform::Preferences> inner) : inner_(std::move(inner)) {}
    std::function<void(int reload)> onReload;
    int reloads = 0;

    std::optional<platform::PreferenceValue> get(const std::string& key) const override { return inner_->get(key); }
    bool containsKey(const std::string& key) const override { return inner_->containsKey(key); }
    std::vector<std::string> getKeys() const override { return inner_->getKeys(); }
    Future<bool> set(const std::string& key, platform::PreferenceValue value) override {
        return inner_->set(key, std::move(value));
    }
    Future<bool> remove(const std::string& key) override { return inner_->remove(key); }
    Future<bool> removeByPrefix(const std::string& prefix) override { return inner_->removeByPrefix(prefix); }
    Future<bool> clear() override { return inner_->clear(); }
    Future<bool> reload() override {
        ++reloads;
        if (onReload) onReload(reloads);
        return inner_->reload();
    }

private:
    std::shared_ptr<platform::Preferences> inner_;
};

struct TokenAnswer {
    TokenAnswer(int status_, std::string body_, std::optional<std::string> retryAfter_ = std::nullopt,
                std::string contentType_ = "application/json")
        : status(status_), body(std::move(body_)), retryAfter(std::move(retryAfter_)), contentType(std::move(contentType_)) {}
    int status;
    std::string body;
    std::optional<std::string> retryAfter;
    std::string contentType;
};

TokenAnswer tokens(const Json& body) { return TokenAnswer{200, body.dump()}; }

std::string accessToken(const std::string& sub, std::int64_t exp) { return jwt({{"sub", sub}, {"exp", exp}}); }

class TokenRefreshTest : public ::testing::Test {
protected:
    void SetUp() override {
        loop.setWallTime(DateTime::fromMicrosecondsSinceEpoch(kNow * 1000000, true).toWallTime());
        sessionRefreshCoordinator().reset();
        AuthFailureReporter::instance().resetThrottle();
        AuthFailureReporter::instance().setSink(
            [this](const AuthFailureSignal& s, std::optional<AuthFailureReporter::StackTrace>) {
                reports.push_back(s.what());
            });
        server.server().Post(kTokenPath, [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex);
            TokenAnswer a = answers.empty() ? TokenAnswer{500, "{}"} : answers[std::min(next, answers.size() - 1)];
            ++next;
            res.status = a.status;
            if (a.retryAfter) res.set_header("Retry-After", *a.retryAfter);
            res.set_content(a.body, a.contentType);
        });
        server.server().Get("/me", [this](const httplib::Request& req, httplib::Response& res) {
            bool fresh = req.get_header_value("Authorization") == "Bearer " + accessToken("u1", kNow + 3600);
            if (fresh) {
                std::lock_guard<std::mutex> lock(mutex);
                ++freshArrived;
                staleCame.notify_all();
            }
            if (!fresh) holdUntilStaleArrived();
            if (!fresh && holdLateStale) holdUntilARequestCameFresh();
            res.status = fresh ? 200 : 401;
            res.set_content("{}", "application/json");
        });
        server.start();

        auto plain = openPlain(loop, dir.file("preferences.json"));
        auto secure = settled(loop, SecureCredentialPreferences::open(
                                        plain, std::make_shared<TesselSecureKeyValueStore>(), false));
        store = std::make_shared<InterleavedStore>(secure);
        config.apiBaseUrl = server.url();
        config.oauthClientId = kClientId;
        TokenRefreshService::Options options;
        options.config = config;
        options.tokenChanged = [this] { ++tokenChanges; };
        service = TokenRefreshService::create(store, options);
    }
    void TearDown() override {
        AuthFailureReporter::instance().setSink(nullptr);
        AuthFailureReporter::instance().resetThrottle();
        setDisplacedSessionLatch(false);
        loop.runUntilIdle();
    }

    // Answers no stale request before `staleTogether` of them have arrived,
    // so their 401s reach the client as one burst rather than one of them
    // landing after the refresh the first one started has ended.
    void holdUntilStaleArrived() {
        std::unique_lock<std::mutex> lock(mutex);
        ++staleArrived;
        staleCame.notify_all();
        staleCame.wait_for(lock, std::chrono::seconds(10), [this] { return staleArrived >= staleTogether; });
    }
    // The second stale request is answered only once a request with the new
    // token has come: its 401 lands after the refresh the first one started.
    void holdUntilARequestCameFresh() {
        std::unique_lock<std::mutex> lock(mutex);
        if (++lateStaleArrived < 2) return;
        staleCame.wait_for(lock, std::chrono::seconds(10), [this] { return freshArrived >= 1; });
    }
    void answer(std::vector<TokenAnswer> list) {
        std::lock_guard<std::mutex> lock(mutex);
        answers = std::move(list);
        next = 0;
    }
    void write(const char* key, const std::string& value) { store->setString(key, value).ignore(); }
    // A signed-in session whose access token has expired.
    void seedSession(const std::string& uid = "u1") {
        write(kAuthenticatedUserToken, accessToken(uid, kNow - 60));
        write(kAuthenticatedUserRefreshToken, "R1");
        write(kAuthenticatedUserId, uid);
        write(kAuthenticatedUserTokenExpiresAt, tokenExpiryText(DateTime::fromMicrosecondsSinceEpoch((kNow - 60) * 1000000)));
        loop.runUntilIdle();
    }
    std::optional<std::string> stored(const char* key) const { return store->getString(key); }
    bool refresh() { return settled(loop, service->refresh()); }
    Json lastTokenRequestBody() {
        const auto seen = server.requests();
        for (auto it = seen.rbegin(); it != seen.rend(); ++it)
            if (it->path == kTokenPath) return Json::parse(it->body);
        return nullptr;
    }

    platform::TestEventLoop loop;
    embedding::FakePlatformChannels channels;
    FakeKeyring keyring{channels};
    TempDir dir;
    LoopbackServer server;
    std::mutex mutex;
    std::vector<TokenAnswer> answers;
    std::size_t next = 0;
    std::condition_variable staleCame;
    int staleArrived = 0;
    int staleTogether = 0;
    bool holdLateStale = false;
    int lateStaleArrived = 0;
    int freshArrived = 0;
    ApiConfig config;
    std::shared_ptr<InterleavedStore> store;
    std::shared_ptr<TokenRefreshService> service;
    std::vector<std::string> reports;
    int tokenChanges = 0;
};

}  // namespace

TEST_F(TokenRefreshTest, ExchangeSendsTheRefreshTokenAndStoresTheAnswer) {
    seedSession();
    const std::string oldToken = *stored(kAuthenticatedUserToken);
    const std::string fresh = accessToken("u1", kNow + 3600);
    answer({tokens({{"access_token", fresh}, {"refresh_token", "R2"}, {"token_type", "Bearer"}})});
    EXPECT_TRUE(refresh());
    EXPECT_EQ(service->lastFailure(), std::nullopt);

    auto seen = server.last();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.path, kTokenPath);
    EXPECT_EQ(Json::parse(seen.body),
              (Json{{"grant_type", "refresh_token"}, {"refresh_token", "R1"}, {"client_id", kClientId}}));
    EXPECT_EQ(seen.header("X-Client-Id"), kClientId);
    EXPECT_EQ(seen.header("Content-Type"), "application/json");
    // The expired token still goes along.
    EXPECT_EQ(seen.header("Authorization"), "Bearer " + oldToken);

    EXPECT_EQ(stored(kAuthenticatedUserToken), fresh);
    EXPECT_EQ(stored(kAuthenticatedUserRefreshToken), "R2");
    EXPECT_EQ(stored(kAuthenticatedUserTokenExpiresAt), "2030-01-01T13:00:00.000Z");
    EXPECT_EQ(store->getBool(kIsJwtToken), true);
    EXPECT_EQ(keyring.items[kAuthenticatedUserToken], fresh);
    EXPECT_EQ(tokenChanges, 1);
    EXPECT_TRUE(reports.empty());
}

TEST_F(TokenRefreshTest, AnAnswerWithoutAUsableRefreshTokenKeepsTheOldOne) {
    const std::vector<std::pair<std::string, Json>> cases = {
        {"missing", Json::object()}, {"empty", {{"refresh_token", ""}}}, {"not text", {{"refresh_token", 7}}}};
    for (const auto& [name, extra] : cases) {
        seedSession();
        Json body = {{"access_token", accessToken("u1", kNow + 3600)}};
        body.update(extra);
        answer({tokens(body)});
        EXPECT_TRUE(refresh()) << name;
        EXPECT_EQ(stored(kAuthenticatedUserRefreshToken), "R1") << name;
        EXPECT_EQ(stored(kAuthenticatedUserToken), accessToken("u1", kNow + 3600)) << name;
    }
}

TEST_F(TokenRefreshTest, WithoutAnExpClaimTheLifetimeOfTheAnswerCounts) {
    seedSession();
    answer({tokens({{"access_token", "opaque-token"}, {"expires_in", 600}})});
    EXPECT_TRUE(refresh());
    EXPECT_EQ(stored(kAuthenticatedUserToken), "opaque-token");
    EXPECT_EQ(stored(kAuthenticatedUserTokenExpiresAt), "2030-01-01T12:10:00.000Z");
}

TEST_F(TokenRefreshTest, MalformedAnswersAreTransientAndReportedOnce) {
    const std::vector<std::pair<std::string, TokenAnswer>> cases = {
        {"array", tokens(Json::array())},
        {"no access token", tokens({{"refresh_token", "R9"}})},
        {"empty access token", tokens({{"access_token", ""}, {"expires_in", 60}})},
        {"access token not text", tokens({{"access_token", 5}, {"expires_in", 60}})},
        {"no expiry at all", tokens({{"access_token", "opaque"}})},
        {"lifetime not an integer", tokens({{"access_token", "opaque"}, {"expires_in", "60"}})},
        {"not json", TokenAnswer{200, "<html>", std::nullopt, "text/html"}},
    };
    for (const auto& [name, bad] : cases) {
        seedSession();
        answer({bad});
        EXPECT_FALSE(refresh()) << name;
        EXPECT_EQ(service->lastFailure(), TokenRefreshFailure::transient) << name;
        EXPECT_EQ(stored(kAuthenticatedUserRefreshToken), "R1") << name;
        EXPECT_EQ(stored(kAuthenticatedUserToken), accessToken("u1", kNow - 60)) << name;
    }
    // One report for the pair within five minutes.
    EXPECT_EQ(reports, std::vector<std::string>{"AuthFailure(token_refresh): malformed_response (status: 200)"});
    EXPECT_EQ(tokenChanges, 0);
}

TEST_F(TokenRefreshTest, ATokenWhoseClaimsHaveTheWrongTypesIsAnUnknownFailure) {
    seedSession();
    answer({tokens({{"access_token", jwt({{"sub", "u1"}, {"exp", "later"}})}, {"expires_in", 60}})});
    EXPECT_FALSE(refresh());
    EXPECT_EQ(service->lastFailure(), TokenRefreshFailure::transient);
    EXPECT_EQ(reports, std::vector<std::string>{"AuthFailure(token_refresh): unknown"});
}

TEST_F(TokenRefreshTest, StatusesDecideTheOutcome) {
    struct Case {
        TokenAnswer answer;
        TokenRefreshFailure failure;
        std::optional<std::string> report;
    };
    const std::string grant = R"({"error":"invalid_grant"})";
    const std::vector<Case> cases = {
        {{401, grant}, TokenRefreshFailure::refreshTokenRejected, std::nullopt},
        {{400, grant}, TokenRefreshFailure::refreshTokenRejected, std::nullopt},
        {{401, R"({"error":"invalid_client"})"}, TokenRefreshFailure::transient,
         "AuthFailure(token_refresh): unexpected_401 (status: 401)"},
        {{418, "{}"}, TokenRefreshFailure::transient, "AuthFailure(token_refresh): unexpected_status (status: 418)"},
        {{429, "{}"}, TokenRefreshFailure::unavailable, "AuthFailure(token_refresh): unexpected_status (status: 429)"},
        {{503, "{}"}, TokenRefreshFailure::unavailable, "AuthFailure(token_refresh): server_error (status: 503)"},
    };
    for (const auto& c : cases) {
        AuthFailureReporter::instance().resetThrottle();
        reports.clear();
        seedSession();
        answer({c.answer});
        EXPECT_FALSE(refresh()) << c.answer.status;
        EXPECT_EQ(service->lastFailure(), c.failure) << c.answer.status;
        EXPECT_EQ(service->lastFailureUnavailable(), c.failure == TokenRefreshFailure::unavailable);
        EXPECT_EQ(reports, c.report ? std::vector<std::string>{*c.report} : std::vector<std::string>{})
            << c.answer.status;
        EXPECT_EQ(stored(kAuthenticatedUserRefreshToken), "R1");
    }
}

TEST_F(TokenRefreshTest, AnUnreachableServerIsAnOutage) {
    seedSession();
    server.stop();
    EXPECT_FALSE(refresh());
    EXPECT_EQ(service->lastFailure(), TokenRefreshFailure::unavailable);
    EXPECT_EQ(service->retryAfter(), std::nullopt);
    // A connection failure of the refresh is not worth a report.
    EXPECT_TRUE(reports.empty());
}

TEST_F(TokenRefreshTest, NothingIsSentWithoutARefreshTokenOrWhileLatched) {
    EXPECT_FALSE(refresh());
    EXPECT_EQ(service->lastFailure(), TokenRefreshFailure::transient);
    seedSession();
    setDisplacedSessionLatch(true);
    EXPECT_FALSE(refresh());
    EXPECT_EQ(service->lastFailure(), TokenRefreshFailure::refreshTokenRejected);
    EXPECT_EQ(server.count(kTokenPath), 0u);
}

TEST_F(TokenRefreshTest, ATokenRefreshedMeanwhileForTheSameAccountIsUsedIfItLastsOver30Seconds) {
    for (std::int64_t left : {31, 29}) {
        seedSession();
        const std::string other = accessToken("u1", kNow + left);
        store->onReload = [&](int reload) {
            if (reload != 1) return;
            write(kAuthenticatedUserToken, other);
            write(kAuthenticatedUserRefreshToken, "R2");
            write(kAuthenticatedUserTokenExpiresAt,
                  tokenExpiryText(DateTime::fromMicrosecondsSinceEpoch((kNow + left) * 1000000)));
        };
        store->reloads = 0;
        auto before = server.count(kTokenPath);
        answer({tokens({{"access_token", accessToken("u1", kNow + 3600)}})});
        EXPECT_TRUE(refresh()) << left;
        if (left == 31) {
            EXPECT_EQ(server.count(kTokenPath), before) << "accepted without an exchange";
            EXPECT_EQ(stored(kAuthenticatedUserToken), other);
        } else {
            EXPECT_EQ(server.count(kTokenPath), before + 1) << "exchanged";
            EXPECT_EQ(lastTokenRequestBody()["refresh_token"], "R2");
            EXPECT_EQ(stored(kAuthenticatedUserToken), accessToken("u1", kNow + 3600));
        }
    }
}

TEST_F(TokenRefreshTest, TheOldLocalFormOfTheExpiryStillCounts) {
    seedSession();
    store->onReload = [&](int reload) {
        if (reload != 1) return;
        // Without an exp claim: only the stored expiry tells.
        write(kAuthenticatedUserToken, jwt({{"sub", "u1"}, {"t", 2}}));
        write(kAuthenticatedUserRefreshToken, "R2");
        // Local time without a zone, as older versions wrote it.
        auto expiry = DateTime::fromMicrosecondsSinceEpoch((kNow + 120) * 1000000).toLocal();
        char text[32];
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.000", expiry.year(), expiry.month(),
                      expiry.day(), expiry.hour(), expiry.minute(), expiry.second());
        write(kAuthenticatedUserTokenExpiresAt, text);
    };
    EXPECT_TRUE(refresh());
    EXPECT_EQ(server.count(kTokenPath), 0u);
}

TEST_F(TokenRefreshTest, CredentialsOfAnotherAccountMeanADisplacedSession) {
    seedSession();
    store->onReload = [&](int) {
        write(kAuthenticatedUserToken, accessToken("u2", kNow + 3600));
        write(kAuthenticatedUserId, "u2");
        write(kAuthenticatedUserRefreshToken, "R-other");
    };
    EXPECT_FALSE(refresh());
    EXPECT_EQ(service->lastFailure(), TokenRefreshFailure::refreshTokenRejected);
    EXPECT_EQ(server.count(kTokenPath), 0u);
    EXPECT_TRUE(service->takeDisplacedSession().has_value());
    EXPECT_FALSE(service->takeDisplacedSession().has_value());
    // The other account's credentials stay.
    EXPECT_EQ(stored(kAuthenticatedUserId), "u2");
}

TEST_F(TokenRefreshTest, WhoseCredentialsTheyAreIsToldBySubjectAndMemberId) {
    // Before and after: the token's subject (empty: an opaque token) and the stored member id.
    struct Case {
        std::string name;
        std::string subBefore, uidBefore, subAfter, uidAfter;
        bool belongs;
    };
    const std::vector<Case> cases = {
        {"nothing known before", "", "", "u1", "u1", false},
        {"member id changed", "u1", "u1", "u1", "u2", false},
        {"member id removed", "u1", "u1", "u1", "", false},
        {"subject changed", "u1", "u1", "u2", "u1", false},
        {"id appears for another subject", "u1", "", "u1", "u2", false},
        {"id appears for the same subject", "u1", "", "u1", "u1", true},
        {"subject alone stays", "u1", "", "u1", "", true},
        {"opaque token, another subject appears", "", "u1", "u2", "u1", false},
        {"opaque token, the member's subject appears", "", "u1", "u1", "u1", true},
        {"opaque token stays opaque", "", "u1", "", "u1", true},
    };
    auto tokenOf = [](const std::string& sub, std::int64_t exp, const std::string& tag) {
        return sub.empty() ? "opaque-" + tag : jwt({{"sub", sub}, {"exp", exp}, {"t", tag}});
    };
    for (const auto& c : cases) {
        settled(loop, store->clear());
        write(kAuthenticatedUserToken, tokenOf(c.subBefore, kNow - 60, "a"));
        write(kAuthenticatedUserRefreshToken, "R1");
        if (!c.uidBefore.empty()) write(kAuthenticatedUserId, c.uidBefore);
        loop.runUntilIdle();
        store->onReload = [&](int reload) {
            if (reload != 1) return;
            write(kAuthenticatedUserToken, tokenOf(c.subAfter, kNow + 3600, "b"));
            write(kAuthenticatedUserTokenExpiresAt,
                  tokenExpiryText(DateTime::fromMicrosecondsSinceEpoch((kNow + 3600) * 1000000)));
            if (c.uidAfter.empty())
                store->remove(kAuthenticatedUserId).ignore();
            else
                write(kAuthenticatedUserId, c.uidAfter);
        };
        store->reloads = 0;
        EXPECT_EQ(refresh(), c.belongs) << c.name;
        EXPECT_EQ(service->takeDisplacedSession().has_value(), !c.belongs) << c.name;
    }
    EXPECT_EQ(server.count(kTokenPath), 0u);
}

TEST_F(TokenRefreshTest, ARefusalAfterAnotherRefreshRotatedTheTokenIsNotTheEnd) {
    struct Case {
        std::string name;
        bool rotate;
        std::string uidAfter;
        std::int64_t expAfter;
        bool result;
        std::size_t exchanges;
        std::optional<TokenRefreshFailure> failure;
    };
    const std::vector<Case> cases = {
        {"not rotated", false, "u1", 0, false, 1, TokenRefreshFailure::refreshTokenRejected},
        {"rotated, usable", true, "u1", kNow + 3600, true, 1, std::nullopt},
        {"rotated, expired", true, "u1", kNow - 1, true, 2, std::nullopt},
        {"rotated to another account", true, "u2", kNow + 3600, false, 1, TokenRefreshFailure::refreshTokenRejected},
    };
    for (const auto& c : cases) {
        seedSession();
        store->reloads = 0;
        store->onReload = [&](int reload) {
            if (reload != 2 || !c.rotate) return;
            write(kAuthenticatedUserToken, accessToken(c.uidAfter, c.expAfter));
            write(kAuthenticatedUserId, c.uidAfter);
            write(kAuthenticatedUserRefreshToken, "R2");
            write(kAuthenticatedUserTokenExpiresAt,
                  tokenExpiryText(DateTime::fromMicrosecondsSinceEpoch(c.expAfter * 1000000)));
        };
        auto before = server.count(kTokenPath);
        answer({{401, R"({"error":"invalid_grant"})"}, tokens({{"access_token", accessToken("u1", kNow + 3600)}})});
        EXPECT_EQ(refresh(), c.result) << c.name;
        EXPECT_EQ(server.count(kTokenPath) - before, c.exchanges) << c.name;
        EXPECT_EQ(service->lastFailure(), c.failure) << c.name;
        if (c.exchanges == 2) {
            EXPECT_EQ(lastTokenRequestBody()["refresh_token"], "R2") << c.name;
        }
        EXPECT_EQ(service->takeDisplacedSession().has_value(), c.uidAfter == "u2") << c.name;
    }
}

TEST_F(TokenRefreshTest, ACoordinatedRefreshStartsOnALaterTurnAndIsShared) {
    int runs = 0;
    platform::Promise<bool> gate;
    auto action = [&] {
        ++runs;
        return gate.future();
    };
    auto& coordinator = sessionRefreshCoordinator();
    auto a = coordinator.run(action);
    auto b = coordinator.run(action);
    EXPECT_EQ(runs, 0);
    loop.runUntilIdle();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(coordinator.inFlight());
    gate.setValue(true);
    EXPECT_TRUE(settled(loop, a));
    EXPECT_TRUE(settled(loop, b));
    EXPECT_FALSE(coordinator.inFlight());

    auto failing = coordinator.run([]() -> Future<bool> { throw std::runtime_error("broken"); });
    EXPECT_FALSE(settled(loop, failing));
    auto rejected = coordinator.run([] { return Future<bool>::failed(std::make_exception_ptr(std::runtime_error("x"))); });
    EXPECT_FALSE(settled(loop, rejected));
    EXPECT_EQ(runs, 1);
}

TEST_F(TokenRefreshTest, ThroughAnOutageTheWaitsFollowRetryAfterCappedAtFiveSeconds) {
    struct Case {
        std::optional<std::string> retryAfter;
        std::vector<platform::Duration> waits;
    };
    const std::vector<Case> cases = {
        {std::string("2"), {2s, 2s}},
        {std::string("30"), {5s, 5s}},
        {std::nullopt, {250ms, 500ms}},
    };
    for (const auto& c : cases) {
        seedSession();
        answer({TokenAnswer{503, "{}", c.retryAfter}});
        auto before = server.count(kTokenPath);
        auto result = refreshThroughOutage(service);
        loop.runUntilIdle();
        EXPECT_EQ(server.count(kTokenPath) - before, 1u);
        for (std::size_t i = 0; i < c.waits.size(); ++i) {
            loop.advance(c.waits[i] - 1ms);
            loop.runUntilIdle();
            EXPECT_EQ(server.count(kTokenPath) - before, i + 1) << "too early";
            loop.advance(1ms);
            loop.runUntilIdle();
            EXPECT_EQ(server.count(kTokenPath) - before, i + 2);
        }
        ASSERT_TRUE(result.isReady());
        EXPECT_FALSE(result.get());
        EXPECT_EQ(service->lastFailure(), TokenRefreshFailure::unavailable);
        loop.advance(10s);
        loop.runUntilIdle();
        EXPECT_EQ(server.count(kTokenPath) - before, 3u) << "three attempts in all";
    }
}

TEST_F(TokenRefreshTest, AnOutageThatEndsGivesTheNewToken) {
    seedSession();
    answer({TokenAnswer{503, "{}"}, tokens({{"access_token", accessToken("u1", kNow + 3600)}})});
    auto result = refreshThroughOutage(service);
    loop.runUntilIdle();
    loop.advance(250ms);
    EXPECT_TRUE(settled(loop, result));
    EXPECT_EQ(server.count(kTokenPath), 2u);
}

TEST_F(TokenRefreshTest, ARefusalIsNotRetried) {
    seedSession();
    answer({{401, R"({"error":"invalid_grant"})"}});
    auto result = refreshThroughOutage(service);
    EXPECT_FALSE(settled(loop, result));
    loop.advance(10s);
    loop.runUntilIdle();
    EXPECT_EQ(server.count(kTokenPath), 1u);
}

// The REST client over the credential seams.
class RestHooksTest : public TokenRefreshTest {
protected:
    std::shared_ptr<VexoInstance> client() {
        auto hooks = std::make_shared<RestSessionHooks>();
        fillCredentialHooks(*hooks, store, service);
        hooks->clearExpiredSession = [this] { ++cleared; };
        return VexoInstance::create(hooks, std::nullopt, config);
    }
    int cleared = 0;
};

TEST_F(RestHooksTest, TwoSimultaneousUnauthorizedAnswersShareOneRefreshAndBothReplay) {
    seedSession();
    answer({tokens({{"access_token", accessToken("u1", kNow + 3600)}, {"refresh_token", "R2"}})});
    {
        std::lock_guard<std::mutex> lock(mutex);
        staleTogether = 2;
    }
    auto vi = client();
    auto a = vi->client()->get("/me");
    auto b = vi->client()->get("/me");
    loop.runUntilIdle();
    ASSERT_TRUE(a.hasValue());
    ASSERT_TRUE(b.hasValue());
    EXPECT_EQ(a.get().statusCode, 200);
    EXPECT_EQ(b.get().statusCode, 200);
    EXPECT_EQ(server.count(kTokenPath), 1u);
    EXPECT_EQ(server.count("/me"), 4u);
    EXPECT_EQ(cleared, 0);
    EXPECT_EQ(stored(kAuthenticatedUserRefreshToken), "R2");
}

TEST_F(RestHooksTest, AnUnauthorizedAnswerAfterTheRefreshEndedReplaysWithTheNewTokenAndRefreshesNoMore) {
    seedSession();
    answer({tokens({{"access_token", accessToken("u1", kNow + 3600)}, {"refresh_token", "R2"}}),
            tokens({{"access_token", accessToken("u1", kNow + 7200)}, {"refresh_token", "R3"}})});
    {
        std::lock_guard<std::mutex> lock(mutex);
        holdLateStale = true;
    }
    auto vi = client();
    auto a = vi->client()->get("/me");
    auto b = vi->client()->get("/me");
    loop.runUntilIdle();
    ASSERT_TRUE(a.hasValue());
    ASSERT_TRUE(b.hasValue());
    EXPECT_EQ(a.get().statusCode, 200);
    EXPECT_EQ(b.get().statusCode, 200);
    EXPECT_EQ(server.count(kTokenPath), 1u);
    EXPECT_EQ(server.count("/me"), 4u);
    EXPECT_EQ(cleared, 0);
    EXPECT_EQ(stored(kAuthenticatedUserRefreshToken), "R2");
}

TEST_F(RestHooksTest, AnOutageFailsTheRequestAsAConnectionErrorAndKeepsTheSession) {
    seedSession();
    answer({TokenAnswer{503, "{}"}});
    auto vi = client();
    auto f = vi->client()->get("/me");
    loop.runUntilIdle();
    loop.advance(1s);
    loop.runUntilIdle();
    ASSERT_TRUE(f.hasError());
    try {
        f.get();
        FAIL();
    } catch (const platform::VexoException& e) {
        EXPECT_EQ(e.type, platform::VexoExceptionType::connectionError);
        EXPECT_EQ(e.errorText(), "token refresh unavailable");
    }
    EXPECT_EQ(server.count(kTokenPath), 3u);
    EXPECT_EQ(cleared, 0);
    EXPECT_EQ(stored(kAuthenticatedUserRefreshToken), "R1");
}

TEST_F(RestHooksTest, ARefusedRefreshEndsTheSession) {
    seedSession();
    answer({{401, R"({"error":"invalid_grant"})"}});
    auto vi = client();
    auto f = vi->client()->get("/me");
    loop.runUntilIdle();
    EXPECT_TRUE(f.hasError());
    EXPECT_EQ(cleared, 1);
    EXPECT_TRUE(reports.empty());
}

TEST_F(RestHooksTest, TheSeamsFollowTheStoreTheLatchAndTheLastRefresh) {
    RestSessionHooks hooks;
    fillCredentialHooks(hooks, store, service);
    EXPECT_EQ(hooks.currentBearer(), std::nullopt);
    seedSession();
    EXPECT_EQ(hooks.currentBearer(), stored(kAuthenticatedUserToken));
    setDisplacedSessionLatch(true);
    EXPECT_TRUE(hooks.displacedSessionLatched());
    EXPECT_EQ(hooks.currentBearer(), std::nullopt);
    setDisplacedSessionLatch(false);

    answer({TokenAnswer{502, "{}"}});
    EXPECT_FALSE(refresh());
    EXPECT_TRUE(hooks.lastRefreshFailureUnavailable());

    reports.clear();
    AuthFailureReporter::instance().resetThrottle();
    hooks.reportTokenRefreshFailure(RestSessionHooks::AuthFailure::rejectedAfterRefresh, 401);
    hooks.reportTokenRefreshFailure(RestSessionHooks::AuthFailure::malformedResponse, 401);
    EXPECT_EQ(reports, (std::vector<std::string>{"AuthFailure(token_refresh): rejected_after_refresh (status: 401)",
                                                 "AuthFailure(token_refresh): malformed_response (status: 401)"}));
}

TEST_F(TokenRefreshTest, TheRefreshTokenGoesNowhereTheCredentialRuleRefuses) {
    // "127.1" reaches the loopback server, but it is no loopback literal:
    // plain http to it counts as an outside host.
    seedSession();
    answer({tokens({{"access_token", accessToken("u1", kNow + 3600)}})});
    TokenRefreshService::Options options;
    options.config = config;
    options.config.apiBaseUrl = "http://127.1:" + std::to_string(server.port());
    auto outside = TokenRefreshService::create(store, options);
    EXPECT_FALSE(settled(loop, outside->refresh()));
    EXPECT_EQ(server.count(kTokenPath), 0u);
    EXPECT_EQ(stored(kAuthenticatedUserRefreshToken), "R1");
    // The same store through the API origin refreshes.
    EXPECT_TRUE(refresh());
    EXPECT_EQ(server.count(kTokenPath), 1u);
}
