#pragma once
// A loopback backend for the map's tests: "/map/network" answers what the
// test sets (and can hold answers on the server's thread until released),
// "/map/network/pins/..." echoes the path, and "/api/events" records bodies.
// The container holds the map API on a REST client for that server, and a
// member whose home state the test picks.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/api/api_config.h"
#include "app/api/vexo_instance.h"
#include "app/models/user/user_model.h"
#include "app/providers/user/user_lookups.h"
#include "app/views/map/map_api.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/session/wire_hold.h"
#include "tests/platform/http/loopback_server.h"

namespace quorvane::map_test {

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

using AnswerHold = two_member::WireHold;

class MapFixture : public ::testing::Test {
protected:
    void SetUp() override {
        http.server().Get("/map/network", [this](const httplib::Request& req, httplib::Response& res) {
            Json body;
            int status = 200;
            {
                std::lock_guard lock(mutex);
                if (!answers.empty()) {
                    auto next = answers.front();
                    answers.erase(answers.begin());
                    status = next.first;
                    body = next.second;
                } else if (failWith) {
                    status = failWith->first;
                    body = failWith->second;
                } else if (answerFor) {
                    body = answerFor(req);
                } else {
                    body = Json::object();
                }
            }
            hold.pass();
            res.status = status;
            res.set_content(body.is_null() ? std::string("not json") : body.dump(),
                            body.is_null() ? "text/plain" : "application/json");
        });
        http.server().Get(R"(/map/network/pins/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
            Json body;
            {
                std::lock_guard lock(mutex);
                body = detailFor ? detailFor(req) : Json::object();
            }
            hold.pass();
            res.status = detailStatus;
            res.set_content(body.dump(), "application/json");
        });
        http.server().Post("/api/events", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("{}", "application/json");
        });
        http.start();
        ApiConfig config;
        config.apiBaseUrl = http.url();
        session.bearer = "tok";
        api = VexoInstance::create(session.hooks(), std::nullopt, config);
        mapApi = std::make_shared<VexoNetworkMapApi>(api);
    }
    void makeContainer(std::optional<std::string> homeState,
                       std::vector<platform::ProviderOverride> extra = {}) {
        UserModel member;
        member.id = "member-a";
        member.state = std::move(homeState);
        platform::ProviderContainer::Options o;
        std::shared_ptr<NetworkMapApi> held = apiInContainer ? apiInContainer : mapApi;
        o.overrides.push_back(networkMapApiProvider.overrideWithValue(held));
        o.overrides.push_back(currentUserProvider.overrideWithValue(std::optional<UserModel>(member)));
        for (auto& e : extra) o.overrides.push_back(std::move(e));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
    }
    void TearDown() override {
        hold.release();
        watching.close();
        container.reset();
        loop.runUntilIdle();
        http.stop();
    }
    template <class P>
    bool settle(P done) {
        for (int i = 0; i < 400 && !done(); ++i) {
            loop.runUntil(done, std::chrono::milliseconds(25));
            // The client's retries of failed reads wait on the loop's clock.
            if (!done()) loop.advanceOpen(std::chrono::milliseconds(500));
        }
        loop.runUntilIdle();
        return done();
    }
    // Runs the loop, without moving its clock, until the server has seen `n`
    // requests for `path`.
    bool awaitServer(const std::string& path, std::size_t n) {
        return loop.runUntil([&] { return http.count(path) >= n; }, std::chrono::seconds(10));
    }
    // Lets real time pass for answers without moving the virtual clock.
    void settleWire(std::chrono::milliseconds real = 150ms) {
        loop.runUntil([] { return false; }, real);
    }
    std::vector<testing_http::SeenRequest> mapRequests() {
        std::vector<testing_http::SeenRequest> out;
        for (auto& r : http.requests())
            if (r.path == "/map/network") out.push_back(r);
        return out;
    }
    static std::string param(const testing_http::SeenRequest& r, const std::string& key) {
        auto it = r.params.find(key);
        return it == r.params.end() ? std::string("<absent>") : it->second;
    }
    void failEvery(std::optional<std::pair<int, Json>> failure) {
        std::lock_guard lock(mutex);
        failWith = std::move(failure);
    }
    void queueAnswer(Json body, int status = 200) {
        std::lock_guard lock(mutex);
        answers.emplace_back(status, std::move(body));
    }

    std::mutex mutex;
    std::vector<std::pair<int, Json>> answers;
    // Every request with no queued answer gets this, retries included.
    std::optional<std::pair<int, Json>> failWith;
    std::function<Json(const httplib::Request&)> answerFor;
    std::function<Json(const httplib::Request&)> detailFor;
    int detailStatus = 200;
    AnswerHold hold;
    platform::TestEventLoop loop;
    testing_http::LoopbackServer http;
    testing_api::FakeSession session;
    std::shared_ptr<VexoInstance> api;
    std::shared_ptr<VexoNetworkMapApi> mapApi;
    // What the container's map API is, when not `mapApi` itself.
    std::shared_ptr<NetworkMapApi> apiInContainer;
    std::unique_ptr<platform::ProviderContainer> container;
    platform::ProviderSubscription watching;
};

}  // namespace quorvane::map_test
