#pragma once
// Reports recorded by their hint, a loopback API server with queued
// answers per route, and the API client of its base URL, on a test loop.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <deque>
#include <map>
#include <mutex>

#include "app/api/api_config.h"
#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "platform/async/test_event_loop.h"
#include "platform/sentry/sentry.h"
#include "platform/sentry/transport.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/repositories/scripted_answers.h"
#include "tests/app/repositories/signed_in_devserver.h"
#include "tests/platform/http/loopback_server.h"

namespace postable_test {

using Json = nlohmann::ordered_json;
using namespace quorvane;

struct Report {
    std::string name;
    std::string function;
    std::string postId;
    std::string filter;
};

using repository_test::NoTransport;

// Records every report with the texts of its hint.
class RecordedReports {
public:
    RecordedReports() {
        platform::sentry::Sentry::init([this](platform::sentry::SentryOptions& o) {
            o.dsn = "https://public@127.0.0.1:9/1";
            o.transport = std::make_shared<NoTransport>();
            o.beforeSend = [this](platform::sentry::SentryEvent event, platform::sentry::Hint& hint)
                -> std::optional<platform::sentry::SentryEvent> {
                auto text = [&](const char* key) {
                    const auto* v = hint.get(key);
                    return v && v->string() ? *v->string() : std::string();
                };
                std::lock_guard lock(mutex_);
                reports_.push_back({text("name"), text("function"), text("post_id"), text("filter")});
                (void)event;
                return std::nullopt;
            };
        }).ignore();
    }
    ~RecordedReports() { platform::sentry::Sentry::close(); }
    std::vector<Report> all() const {
        std::lock_guard lock(mutex_);
        return reports_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<Report> reports_;
};

using repository_test::answer;
using repository_test::Script;

inline std::shared_ptr<VexoInstance> clientOf(testing_api::FakeSession& session, const std::string& baseUrl) {
    ApiConfig config;
    config.apiBaseUrl = baseUrl;
    config.oauthClientId = "11111111-2222-3333-4444-555555555555";
    if (!session.bearer || session.bearer->empty()) session.bearer = "member-token";
    PollEtagInterceptor::instance()->clear();
    return VexoInstance::create(session.hooks(), std::nullopt, config);
}

// Runs the loop until `f` settles; the server answers on its own threads
// and the client's retry pauses pass on the loop's virtual clock.
template <class T>
bool settle(platform::TestEventLoop& loop, const platform::Future<T>& f) {
    for (int i = 0; i < 3000 && !f.isReady(); ++i) {
        loop.runUntilIdle();
        if (f.isReady()) break;
        if (loop.pendingTimers() > 0) {
            loop.advance(std::chrono::milliseconds(100));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    loop.runUntilIdle();
    return f.isReady();
}

template <class T>
T settled(platform::TestEventLoop& loop, platform::Future<T> f) {
    EXPECT_TRUE(settle(loop, f));
    return f.get();
}

template <class T>
std::exception_ptr failureOf(platform::TestEventLoop& loop, platform::Future<T> f) {
    EXPECT_TRUE(settle(loop, f));
    return f.hasError() ? f.error() : nullptr;
}

inline Json caseJson(const std::string& id, const std::string& createdAt = "2026-01-05T10:00:00Z") {
    return Json{{"id", id}, {"ownerId", "o1"}, {"postableType", "case"}, {"title", "Case " + id}, {"createdAt", createdAt},
                {"published", true}};
}
inline Json articleJson(const std::string& id) {
    return Json{{"id", id}, {"ownerId", "o2"}, {"postableType", "article"}, {"title", "Article " + id},
                {"createdAt", "2026-01-05T09:00:00Z"}};
}
inline Json textJson(const std::string& id, const std::string& text = "hello") {
    return Json{{"id", id}, {"ownerId", "o3"}, {"postableType", "text"}, {"description", text},
                {"createdAt", "2026-01-05T08:00:00Z"}};
}

}  // namespace postable_test
