#pragma once
// A loopback API server whose answers a test sets per method and path, and
// the shared REST client over it, on a test loop.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>
#include <mutex>

#include "app/api/vexo_instance.h"
#include "platform/async/test_event_loop.h"
#include "platform/http/vexo.h"
#include "tests/app/api/fake_session.h"
#include "tests/platform/http/loopback_server.h"

namespace imports_test {

using Json = nlohmann::ordered_json;

struct Canned {
    int status = 200;
    std::string body = "{}";
};

class ImportsLoopbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto handler = [this](const httplib::Request& req, httplib::Response& res) {
            Canned c;
            {
                std::lock_guard lock(mutex);
                auto it = answers.find(req.method + " " + req.path);
                if (it != answers.end()) c = it->second;
            }
            res.status = c.status;
            res.set_content(c.body, "application/json");
        };
        server.server().Get(R"(/.*)", handler);
        server.server().Post(R"(/.*)", handler);
        server.server().Delete(R"(/.*)", handler);
        server.start();
        quorvane::ApiConfig config;
        config.apiBaseUrl = server.url();
        config.oauthClientId = "11111111-2222-3333-4444-555555555555";
        session.bearer = "member-token";
        rest = quorvane::VexoInstance::create(session.hooks(), std::nullopt, config);
    }
    void TearDown() override {
        rest.reset();
        loop.runUntilIdle();
        server.stop();
    }
    void answer(const std::string& methodAndPath, int status, const std::string& body) {
        std::lock_guard lock(mutex);
        answers[methodAndPath] = Canned{status, body};
    }
    template <class T>
    platform::Future<T> settle(platform::Future<T> f) {
        for (int i = 0; i < 400 && !f.isReady(); ++i) {
            loop.runUntilIdle();
            loop.advance(std::chrono::seconds(11));
        }
        EXPECT_TRUE(f.isReady());
        return f;
    }
    // The requests seen, as "METHOD /path".
    std::vector<testing_http::SeenRequest> seen() { return server.requests(); }

    platform::TestEventLoop loop;
    testing_http::LoopbackServer server;
    testing_api::FakeSession session;
    std::shared_ptr<quorvane::VexoInstance> rest;
    std::mutex mutex;
    std::map<std::string, Canned> answers;
};

}  // namespace imports_test
