#pragma once
// What the session tests share: a virtual-time loop, a real loopback server
// standing in for the backend (API under "/", sign-on under "/sso"), the
// real credential store over a preferences file in a private folder, a real
// local database there, and a container wired as the start-up wires it.
#include <glib.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/api/api_config.h"
#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/config/root/root_providers.h"
#include "app/config/router/app_router.h"
#include "app/config/router/router_hooks.h"
#include "app/core/buses/app_buses.h"
#include "app/db/db_helper.h"
#include "app/repositories/cases/member_draft_purge.h"
#include "app/services/auth/session/session_end.h"
#include "app/services/auth/session/session_hooks.h"
#include "app/services/auth/session/session_rest_hooks.h"
#include "app/services/auth/session/session_state.h"
#include "app/services/auth/store/auth_failure_reporter.h"
#include "app/services/auth/store/credential_keys.h"
#include "app/services/auth/store/secure_credential_preferences.h"
#include "app/services/auth/store/session_preferences.h"
#include "platform/async/test_event_loop.h"
#include "platform/db/database.h"
#include "platform/prefs/file_preferences.h"
#include "platform/state/providers.h"
#include "platform/time/date_time.h"
#include "tests/platform/http/loopback_server.h"
#include "../store/memory_store.h"

namespace quorvane::testing_session {

// A JWT with the given claims (unsigned: the client never checks signatures).
inline std::string jwt(const nlohmann::json& claims) {
    auto encode = [](const std::string& text) {
        gchar* b64 = g_base64_encode(reinterpret_cast<const guchar*>(text.data()), text.size());
        std::string s(b64);
        g_free(b64);
        for (char& c : s) {
            if (c == '+') c = '-';
            if (c == '/') c = '_';
        }
        while (!s.empty() && s.back() == '=') s.pop_back();
        return s;
    };
    return encode(R"({"alg":"none","typ":"JWT"})") + "." + encode(claims.dump()) + ".signature";
}

using store_testing::MemoryKeyring;

// Plain preferences that can run a step of the test when the credential
// store reloads its shared state (another writer getting in meanwhile).
class ReloadHookPreferences final : public platform::Preferences {
public:
    explicit ReloadHookPreferences(std::shared_ptr<platform::Preferences> inner) : inner_(std::move(inner)) {}
    std::optional<platform::PreferenceValue> get(const std::string& key) const override { return inner_->get(key); }
    bool containsKey(const std::string& key) const override { return inner_->containsKey(key); }
    std::vector<std::string> getKeys() const override { return inner_->getKeys(); }
    platform::Future<bool> set(const std::string& key, platform::PreferenceValue value) override {
        return inner_->set(key, std::move(value));
    }
    platform::Future<bool> remove(const std::string& key) override { return inner_->remove(key); }
    platform::Future<bool> removeByPrefix(const std::string& prefix) override { return inner_->removeByPrefix(prefix); }
    platform::Future<bool> clear() override { return inner_->clear(); }
    platform::Future<bool> reload() override {
        if (onReload) {
            auto f = std::move(onReload);
            onReload = nullptr;
            f();
        }
        return inner_->reload();
    }
    std::function<void()> onReload;

private:
    std::shared_ptr<platform::Preferences> inner_;
};

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/quorvane-session-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        localDatabase = std::make_shared<LocalDatabase>(LocalDatabaseSettings{.directory = dir});
        setDisplacedSessionLatch(false);
        PendingOAuthAuthorize::clear();
        PollEtagInterceptor::instance()->clear();
        AuthFailureReporter::instance().resetThrottle();
        AuthFailureReporter::instance().setSink(
            [this](const AuthFailureSignal& s, std::optional<platform::sentry::StackTrace>) {
                authReports.push_back(s.what());
            });
        busListener = buses->sessionExpiry.addListener([this] {
            if (buses->sessionExpiry.value()) messages.push_back(buses->sessionExpiry.value()->message);
        });
        loop.setWallTime(platform::DateTime::utc(2030, 5, 1, 12).toWallTime());
    }

    void TearDown() override {
        container.reset();
        loop.runUntilIdle();
        // Writes a stuck keyring never answered hold the store alive.
        keyring->stalled.clear();
        store.reset();
        plain.reset();
        server.stop();
        buses->sessionExpiry.removeListener(busListener);
        AuthFailureReporter::instance().setSink(nullptr);
        setDisplacedSessionLatch(false);
        localDatabase.reset();
        database.reset();
        loop.runUntilIdle();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // The credential store over a fresh preferences file.
    void openStore() {
        plain = std::make_shared<ReloadHookPreferences>(store_testing::openPlain(loop, dir + "/preferences.json"));
        auto secure = SecureCredentialPreferences::open(plain, keyring, false);
        loop.runUntilIdle();
        store = secure.get();
    }

    // The root container as the start-up makes it, over the loopback backend.
    platform::ProviderContainer& makeContainer(std::vector<platform::ProviderOverride> extra = {}) {
        if (!store) openStore();
        ApiConfig config;
        config.apiBaseUrl = server.url();
        config.oauthClientId = "client-1";
        platform::ProviderContainer::Options options;
        options.overrides.push_back(
            sharedPreferencesProvider.overrideWithValue(std::static_pointer_cast<platform::Preferences>(store)));
        options.overrides.push_back(apiConfigProvider.overrideWithValue(config));
        options.overrides.push_back(sessionStepsProvider.overrideWithValue(steps));
        options.overrides.push_back(appBusesProvider.overrideWithValue(buses));
        options.overrides.push_back(localDatabaseProvider.overrideWithValue(localDatabase));
        for (auto& o : sessionRootOverrides()) options.overrides.push_back(std::move(o));
        for (auto& o : extra) options.overrides.push_back(std::move(o));
        options.retry = [](int, std::exception_ptr) -> std::optional<platform::Duration> { return std::nullopt; };
        container = std::make_unique<platform::ProviderContainer>(std::move(options));
        return *container;
    }

    std::string isoIn(platform::Duration d) const {
        return platform::DateTime::fromWallTime(loop.wallNow(), true).add(d).toIso8601();
    }

    // A stored session of `memberId`, its access token expiring after `validFor`.
    void storeSession(const std::string& memberId, platform::Duration validFor = std::chrono::hours(1),
                      const std::string& refreshToken = "refresh-1") {
        std::int64_t exp = std::chrono::duration_cast<std::chrono::seconds>(
                               (loop.wallNow() + validFor).time_since_epoch())
                               .count();
        store->setString(kAuthenticatedUserToken, jwt({{"sub", memberId}, {"exp", exp}})).ignore();
        store->setString(kAuthenticatedUserRefreshToken, refreshToken).ignore();
        store->setString(kAuthenticatedUserId, memberId).ignore();
        store->setString(kAuthenticatedUserTokenExpiresAt, isoIn(validFor)).ignore();
        store->setBool(kIsJwtToken, true).ignore();
        loop.runUntilIdle();
    }

    // -- the local database --------------------------------------------------
    void createDraftTables() {
        auto db = DBHelper(localDatabase).db();
        loop.runUntilIdle();
        database = db.get();
        run(database->execute(
            "CREATE TABLE IF NOT EXISTS cbde_drafts (key TEXT PRIMARY KEY, response_json TEXT NOT NULL, "
            "updated_at INTEGER NOT NULL)"));
        run(database->execute(
            "CREATE TABLE IF NOT EXISTS case_create_drafts (key TEXT PRIMARY KEY, draft_json TEXT NOT NULL, "
            "updated_at INTEGER NOT NULL)"));
    }
    void addRow(const std::string& table, const std::string& key) {
        std::string column = table == "cbde_drafts" ? "response_json" : "draft_json";
        run(database->execute("INSERT INTO " + table + " (key, " + column + ", updated_at) VALUES (?, '{}', 0)",
                              platform::sqlArgs(key)));
    }
    // Every row key of both tables, sorted.
    std::vector<std::string> rowKeys() {
        std::vector<std::string> keys;
        for (const char* table : {"cbde_drafts", "case_create_drafts"}) {
            auto f = database->query(std::string("SELECT key FROM ") + table + " ORDER BY key");
            loop.runUntilIdle();
            auto result = f.get();
            for (std::size_t i = 0; i < result.rows.size(); ++i) keys.push_back(*result.text(i, "key"));
        }
        std::sort(keys.begin(), keys.end());
        return keys;
    }
    template <class T>
    void run(platform::Future<T> f) {
        loop.runUntilIdle();
        ASSERT_TRUE(f.isReady());
        f.get();
    }

    // -- the backend -------------------------------------------------------------
    // The sign-on's token answer for `memberId`.
    static std::string tokenAnswer(const std::string& memberId, const std::string& refresh = "refresh-new",
                                   std::int64_t exp = 4102444800) {
        return nlohmann::json{{"access_token", jwt({{"sub", memberId}, {"exp", exp}})},
                              {"refresh_token", refresh},
                              {"token_type", "Bearer"},
                              {"expires_in", 3600}}
            .dump();
    }
    static std::string memberJson(const std::string& memberId) {
        return nlohmann::json{{"id", memberId}, {"firstName", "Ana"}, {"lastName", "Ruiz"},
                              {"email", "ana@example.com"}, {"resetPass", false}, {"role", "user"}}
            .dump();
    }

    // A backend answering the session's calls: sign-in for `signInMember`,
    // member records, the token exchange (refreshStatus and refreshBody),
    // the revoke, and "/thing" which refuses every bearer but a refreshed one.
    void installBackend() {
        server.server().Post("/sso/public/auth/v2", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(backendMutex);
            res.set_content(tokenAnswer(signInMember), "application/json");
        });
        server.server().Get(R"(/users/profile/([^/]+))", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(memberJson(req.matches[1]), "application/json");
        });
        server.server().Post("/sso/oauth/token", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(backendMutex);
            res.status = refreshStatus;
            res.set_content(refreshBody, "application/json");
        });
        server.server().Post("/sso/oauth/revoke", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("{}", "application/json");
        });
        server.server().Get("/thing", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(backendMutex);
            if (req.get_header_value("Authorization") != "Bearer " + acceptedBearer) {
                res.status = 401;
                return;
            }
            res.set_content("{}", "application/json");
        });
        server.start();
    }
    void setSignInMember(const std::string& id) {
        std::lock_guard<std::mutex> lock(backendMutex);
        signInMember = id;
    }
    void refuseRefresh() {
        std::lock_guard<std::mutex> lock(backendMutex);
        refreshStatus = 400;
        refreshBody = R"({"error":"invalid_grant"})";
    }

    std::mutex backendMutex;
    std::string signInMember = "member-1";
    int refreshStatus = 200;
    std::string refreshBody = tokenAnswer("member-1");
    std::string acceptedBearer = "never";

    platform::TestEventLoop loop;
    testing_http::LoopbackServer server;
    std::string dir;
    std::shared_ptr<MemoryKeyring> keyring = std::make_shared<MemoryKeyring>();
    std::shared_ptr<ReloadHookPreferences> plain;
    std::shared_ptr<SecureCredentialPreferences> store;
    // The session's steps of this test's container, with the drafts' purge
    // and the return-route stash the wiring puts in; a test replaces one to
    // observe or stall it.
    static std::shared_ptr<SessionSteps> wiredSteps() {
        auto wired = std::make_shared<SessionSteps>();
        addMemberDraftPurgeStep(*wired);
        addReturnRouteStashStep(*wired);
        return wired;
    }
    std::shared_ptr<SessionSteps> steps = wiredSteps();
    // The buses of this test's container: fresh for every test.
    std::shared_ptr<AppBuses> buses = std::make_shared<AppBuses>();
    // The local database of this test's container, in `dir`.
    std::shared_ptr<LocalDatabase> localDatabase;
    std::unique_ptr<platform::ProviderContainer> container;
    std::shared_ptr<platform::Database> database;
    std::vector<std::string> messages;
    std::vector<std::string> authReports;
    std::uint64_t busListener = 0;
};

}  // namespace quorvane::testing_session
