#pragma once
// Runs the local backend in this process on a free loopback port, with a
// clock the test moves by hand, and talks to it over real HTTP.
#include "devserver/server/crypto.h"
#include "devserver/server/demo_seed.h"
#include "devserver/server/dev_server.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace quorvane::devserver::testing {

using Json = nlohmann::ordered_json;

inline constexpr const char* kTestEmail = "demo@quorvane.test";
inline constexpr const char* kTestPassword = "test-demo-password";
inline constexpr const char* kTestKey = "a signing key for tests, 32+ bytes long";
inline constexpr std::int64_t kStartTime = 1'700'000'000;

struct Answer {
    int status = 0;
    Json body;
    httplib::Headers headers;
    std::string header(const std::string& name) const {
        auto it = headers.find(name);
        return it == headers.end() ? "" : it->second;
    }
};

struct Tokens {
    std::string access;
    std::string refresh;
};

class FakeClock {
public:
    Clock clock() const {
        return [now = now_] { return now->load(); };
    }
    void advance(std::chrono::seconds by) { *now_ += by.count(); }
    std::int64_t now() const { return now_->load(); }

private:
    std::shared_ptr<std::atomic<std::int64_t>> now_ = std::make_shared<std::atomic<std::int64_t>>(kStartTime);
};

inline DevServerOptions testOptions(const FakeClock& clock) {
    DevServerOptions options;
    options.port = 0;
    options.demoEmail = kTestEmail;
    options.demoPassword = kTestPassword;
    options.signingKey = kTestKey;
    options.clock = clock.clock();
    options.passwordHashIterations = 1000;
    return options;
}

// Talks to a server on 127.0.0.1.
class ApiClient {
public:
    explicit ApiClient(int port) : client_("127.0.0.1", port) {}

    Answer send(const std::string& method, const std::string& path, const std::string& body = "",
                const std::optional<std::string>& bearer = std::nullopt) {
        httplib::Headers headers;
        if (bearer) headers.emplace("Authorization", "Bearer " + *bearer);
        return sendWithHeaders(method, path, body, headers);
    }

    Answer sendWithHeaders(const std::string& method, const std::string& path, const std::string& body,
                           const httplib::Headers& headers) {
        httplib::Result result = method == "GET"     ? client_.Get(path.c_str(), headers)
                                 : method == "POST"  ? client_.Post(path.c_str(), headers, body, "application/json")
                                 : method == "PATCH" ? client_.Patch(path.c_str(), headers, body, "application/json")
                                 : method == "PUT"   ? client_.Put(path.c_str(), headers, body, "application/json")
                                                     : client_.Delete(path.c_str(), headers, body, "application/json");
        Answer answer;
        if (!result) {
            ADD_FAILURE() << method << " " << path << " got no answer";
            return answer;
        }
        answer.status = result->status;
        answer.headers = result->headers;
        if (result->status == 204 || result->status == 304) {
            EXPECT_EQ(result->body, "") << method << " " << path << " has no body to send";
            return answer;
        }
        answer.body = Json::parse(result->body, nullptr, false);
        EXPECT_FALSE(answer.body.is_discarded()) << method << " " << path << " answered non-JSON: " << result->body;
        EXPECT_EQ(result->get_header_value("Content-Type"), "application/json");
        return answer;
    }

    Answer get(const std::string& path, const std::optional<std::string>& bearer = std::nullopt) {
        return send("GET", path, "", bearer);
    }
    Answer post(const std::string& path, const Json& body, const std::optional<std::string>& bearer = std::nullopt) {
        return send("POST", path, body.dump(), bearer);
    }
    Answer patch(const std::string& path, const Json& body, const std::optional<std::string>& bearer) {
        return send("PATCH", path, body.dump(), bearer);
    }
    Answer del(const std::string& path, const std::optional<std::string>& bearer, const Json& body = Json()) {
        return send("DELETE", path, body.is_null() ? "" : body.dump(), bearer);
    }

    Answer signInRaw(const std::string& email, const std::string& password) {
        return post("/sso/public/auth/v2", {{"email", email}, {"password", password}});
    }

    Tokens signIn(const std::string& email = kTestEmail, const std::string& password = kTestPassword) {
        Answer answer = signInRaw(email, password);
        EXPECT_EQ(answer.status, 200) << answer.body.dump();
        return Tokens{answer.body.value("access_token", ""), answer.body.value("refresh_token", "")};
    }

    Answer refresh(const std::string& refreshToken) {
        return post("/sso/oauth/token",
                    {{"grant_type", "refresh_token"}, {"refresh_token", refreshToken}, {"client_id", "test-client"}});
    }

private:
    httplib::Client client_;
};

class DevServerTest : public ::testing::Test {
protected:
    void SetUp() override { startServer(testOptions(clock_)); }
    // Stopped before a derived fixture's members go: its request log may
    // still be writing into them from the server's threads.
    void TearDown() override {
        api_.reset();
        server_.reset();
    }

    void startServer(DevServerOptions options) {
        api_.reset();
        server_.reset();
        server_ = std::make_unique<DevServer>(std::move(options));
        server_->start();
        api_ = std::make_unique<ApiClient>(server_->port());
    }

    ApiClient& api() { return *api_; }
    FakeClock& clock() { return clock_; }
    static std::string demoId() { return demoMemberId(kDemoMemberName); }
    static std::string memberEmail(const std::string& name) {
        // Seeded members other than the demo account use first.last@quorvane.test.
        std::string email = name;
        email[email.find('-')] = '.';
        return email + "@quorvane.test";
    }

    FakeClock clock_;
    std::unique_ptr<DevServer> server_;
    std::unique_ptr<ApiClient> api_;
};

// The claims of a JWT, read without checking it.
inline Json jwtClaims(const std::string& token) {
    auto first = token.find('.');
    auto second = token.find('.', first + 1);
    auto payload = base64UrlDecode(token.substr(first + 1, second - first - 1));
    return payload ? Json::parse(*payload, nullptr, false) : Json();
}

}  // namespace quorvane::devserver::testing
