#pragma once
// The photo service between a loopback API server and a loopback storage
// host, on a test loop; reports and developer lines are recorded.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <deque>
#include <mutex>

#include "app/api/api_config.h"
#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/core/buses/app_buses.h"
#include "app/repositories/gallery/gallery_repository.h"
#include "platform/async/developer_lines.h"
#include "platform/async/test_event_loop.h"
#include "platform/sentry/sentry.h"
#include "platform/sentry/transport.h"
#include "platform/state/providers.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/repositories/scripted_answers.h"
#include "tests/platform/http/loopback_server.h"

namespace gallery_test {

using Json = nlohmann::ordered_json;
using namespace quorvane;

struct Report {
    std::string function;
    std::string step;
    std::string text;  // everything the event carries about the error
};

using repository_test::answer;
using repository_test::NoTransport;
using repository_test::Script;

class GalleryTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::DeveloperLines::setEnabled(true);
        platform::DeveloperLines::setSink([this](const std::string& line) {
            std::lock_guard lock(linesMutex);
            lines.push_back(line);
        });
        platform::sentry::Sentry::init([this](platform::sentry::SentryOptions& o) {
            o.dsn = "https://public@127.0.0.1:9/1";
            o.transport = std::make_shared<NoTransport>();
            o.beforeSend = [this](platform::sentry::SentryEvent event, platform::sentry::Hint& hint)
                -> std::optional<platform::sentry::SentryEvent> {
                Report r;
                if (auto* f = hint.get("function"); f && f->string()) r.function = *f->string();
                if (auto* s = hint.get("step"); s && s->string()) r.step = *s->string();
                for (const auto& e : event.exceptions) r.text += e.type.value_or("") + " " + e.value.value_or("") + "\n";
                reports.push_back(r);
                return std::nullopt;
            };
        }).ignore();
        loop.runUntilIdle();
        routeApi();
        storage.server().Put(R"(/bucket/(.*))", [this](const httplib::Request&, httplib::Response& res) {
            answer(res, script.next("put", {200, Json::object()}));
        });
        api.start();
        storage.start();

        ApiConfig config;
        config.apiBaseUrl = api.url();
        config.oauthClientId = "11111111-2222-3333-4444-555555555555";
        session.bearer = "member-token";
        PollEtagInterceptor::instance()->clear();
        client = VexoInstance::create(session.hooks(), std::nullopt, config);
        GalleryOptions options;
        options.imaging = ImagingConfig{"127.0.0.1", true};
        options.buses = appBusesOf(busContainer);
        photos = std::make_shared<GalleryRepositoryImpl>(client, defaultGcsUploadVexo(options.imaging), options);
    }

    void TearDown() override {
        platform::sentry::Sentry::close();
        platform::DeveloperLines::setSink({});
    }

    // The refusals the repository announced, on the buses of its container.
    MessageBus<UploadRejectedEvent>& uploadRejectionBus() { return appBusesOf(busContainer)->uploadRejection; }

    // Every route the service calls; tests queue answers in `script`.
    void routeApi() {
        auto& s = api.server();
        s.Post("/photos/upload/request", [this](const httplib::Request&, httplib::Response& res) {
            answer(res, script.next("request", {200, uploadReply()}));
        });
        s.Post(R"(/photos/upload/([^/]+)/finalize)", [this](const httplib::Request&, httplib::Response& res) {
            answer(res, script.next("finalize", {200, Json{{"url", "https://cdn.example/stored/srv-1"}}}));
        });
        s.Delete(R"(/photos/(.+))", [this](const httplib::Request&, httplib::Response& res) {
            answer(res, script.next("delete", {200, Json::object()}));
        });
        s.Get(R"(/photos/parent/([^/]+)/last)", [this](const httplib::Request&, httplib::Response& res) {
            answer(res, script.next("last", {404, Json{{"error", "not_found"}}}));
        });
        s.Get(R"(/photos/parent/([^/]+))", [this](const httplib::Request&, httplib::Response& res) {
            answer(res, script.next("byParent", {200, Json::array()}));
        });
        s.Get(R"(/photos/([^/]+))", [this](const httplib::Request&, httplib::Response& res) {
            answer(res, script.next("byId", {404, Json{{"error", "not_found"}}}));
        });
        s.Post("/photos/batch/by_parents", [this](const httplib::Request&, httplib::Response& res) {
            answer(res, script.next("batch", {200, Json{{"data", Json::object()}}}));
        });
        s.Patch(R"(/photos/actions/primary/(.+))", [this](const httplib::Request&, httplib::Response& res) {
            answer(res, script.next("primary", {200, Json{{"id", "p1"}, {"isPrimary", true}}}));
        });
        s.Patch("/photos/actions/reorder", [this](const httplib::Request&, httplib::Response& res) {
            answer(res, script.next("reorder", {200, Json{{"updatedPhotos", Json::array()}}}));
        });
    }

    Json uploadReply(Json extra = Json::object()) const {
        Json reply{{"photoId", "srv-1"},
                   {"signedUrl", storage.url("/bucket/srv-1?x-goog-date=20260101T000000Z&x-goog-signature=s3cr3t")},
                   {"requiredHeaders", Json{{"Content-Type", "image/jpeg"}}}};
        for (auto& [k, v] : extra.items()) reply[k] = v;
        return reply;
    }

    template <class T>
    T settle(platform::Future<T> f) {
        loop.runUntilIdle();
        // The API client retries failed reads after waits of its own.
        for (int i = 0; i < 120 && !f.isReady(); ++i) loop.advance(std::chrono::seconds(1));
        EXPECT_TRUE(f.isReady());
        if constexpr (!std::is_void_v<T>) return f.get();
    }

    std::size_t count(testing_http::LoopbackServer& server, const std::string& method, const std::string& prefix) {
        std::size_t n = 0;
        for (const auto& r : server.requests())
            if (r.method == method && r.path.rfind(prefix, 0) == 0) ++n;
        return n;
    }

    std::string allLines() {
        std::lock_guard lock(linesMutex);
        std::string out;
        for (const auto& l : lines) out += l + "\n";
        return out;
    }

    platform::TestEventLoop loop;
    // The container the repository belongs to, for its buses.
    platform::ProviderContainer busContainer;
    Script script;
    testing_http::LoopbackServer api;
    testing_http::LoopbackServer storage;
    testing_api::FakeSession session;
    std::shared_ptr<VexoInstance> client;
    std::shared_ptr<GalleryRepositoryImpl> photos;
    std::vector<Report> reports;
    std::mutex linesMutex;
    std::vector<std::string> lines;
};

}  // namespace gallery_test
