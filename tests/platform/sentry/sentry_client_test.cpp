#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/async/future.h"
#include "platform/sentry/sentry.h"
#include "tests/platform/sentry/sentry_test_support.h"

using namespace platform;
using namespace platform::sentry;
using sentry_test::ClientFixture;
using sentry_test::FakeIngest;

namespace {

Breadcrumb crumb(std::string message, std::string category) {
    Breadcrumb b;
    b.message = std::move(message);
    b.category = std::move(category);
    b.level = Level::info;
    return b;
}

}  // namespace

TEST(SentryClient, InertBeforeInitDropsEverythingWithoutError) {
    TestEventLoop loop;
    FakeIngest ingest;
    ASSERT_FALSE(Sentry::isEnabled());
    EXPECT_EQ(Sentry::captureException(std::make_exception_ptr(std::runtime_error("x"))), "");
    EXPECT_EQ(Sentry::captureMessage(Message{"hello", {}, {}}, Level::error), "");
    Sentry::addBreadcrumb(crumb("a", "ui"));
    Sentry::configureScope([](Scope& s) { s.setTag("k", "v"); });
    Transaction t = Sentry::startTransaction("name", "op");
    EXPECT_FALSE(t.isSampled());
    t.finish();
    loop.runUntilIdle();
    EXPECT_EQ(ingest.count(), 0u);
}

TEST(SentryClient, EmptyDsnStaysInertButRunsTheAppRunner) {
    TestEventLoop loop;
    bool ran = false;
    auto f = Sentry::init([](SentryOptions&) {}, [&] {
        ran = true;
        return makeReadyFuture();
    });
    loop.runUntilIdle();
    EXPECT_TRUE(f.hasValue());
    EXPECT_TRUE(ran);
    EXPECT_FALSE(Sentry::isEnabled());
}

TEST(SentryClient, FailingConfigurationFailsInitAndSkipsTheAppRunner) {
    TestEventLoop loop;
    bool ran = false;
    auto f = Sentry::init([](SentryOptions&) { throw std::runtime_error("bad"); }, [&] {
        ran = true;
        return makeReadyFuture();
    });
    loop.runUntilIdle();
    EXPECT_TRUE(f.hasError());
    EXPECT_FALSE(ran);
    EXPECT_FALSE(Sentry::isEnabled());
}

TEST(SentryClient, UnreadableDsnFailsInit) {
    TestEventLoop loop;
    auto f = Sentry::init([](SentryOptions& o) { o.dsn = "not a dsn"; });
    loop.runUntilIdle();
    EXPECT_TRUE(f.hasError());
    EXPECT_FALSE(Sentry::isEnabled());
}

TEST(SentryClient, AppRunnerRunsAfterStartAndItsFailureIsCaptured) {
    TestEventLoop loop;
    FakeIngest ingest;
    bool enabledInRunner = false;
    auto f = Sentry::init([&](SentryOptions& o) { o.dsn = ingest.dsn(); }, [&]() -> Future<void> {
        enabledInRunner = Sentry::isEnabled();
        return makeFailedFuture<void>(std::runtime_error("start-up failed"));
    });
    loop.runUntilIdle();
    EXPECT_TRUE(f.hasValue());
    EXPECT_TRUE(enabledInRunner);
    auto events = ingest.payloads("event");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["level"], "fatal");
    EXPECT_EQ(events[0]["exception"]["values"][0]["mechanism"]["type"], "app_runner");
    EXPECT_EQ(events[0]["exception"]["values"][0]["mechanism"]["handled"], false);
    Sentry::close();
}

TEST(SentryClient, CapturedExceptionArrivesWithTypeValueMechanismFramesAndContexts) {
    ClientFixture c([](SentryOptions& o) {
        o.release = "quorvane@1.2.3+4";
        o.dist = "4";
        o.environment = "prod";
    });
    std::string id = Sentry::captureException(std::make_exception_ptr(std::runtime_error("disk full")));
    EXPECT_EQ(id.size(), 32u);
    c.deliver();
    auto received = c.ingest.received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].path, "/api/42/envelope/");
    EXPECT_EQ(received[0].contentType, "application/x-sentry-envelope");
    EXPECT_NE(received[0].auth.find("sentry_key=publickey"), std::string::npos);
    EXPECT_EQ(received[0].header["event_id"], id);
    ASSERT_EQ(received[0].items.size(), 1u);
    EXPECT_EQ(received[0].items[0].header["type"], "event");
    EXPECT_EQ(received[0].items[0].header["length"], received[0].items[0].rawPayload.size());

    const auto& e = received[0].items[0].payload;
    EXPECT_EQ(e["event_id"], id);
    EXPECT_EQ(e["level"], "error");
    EXPECT_EQ(e["platform"], "native");
    EXPECT_EQ(e["release"], "quorvane@1.2.3+4");
    EXPECT_EQ(e["dist"], "4");
    EXPECT_EQ(e["environment"], "prod");
    const auto& x = e["exception"]["values"][0];
    EXPECT_EQ(x["type"], "std::runtime_error");
    EXPECT_EQ(x["value"], "disk full");
    EXPECT_EQ(x["mechanism"]["type"], "generic");
    EXPECT_EQ(x["mechanism"]["handled"], true);
    ASSERT_FALSE(x["stacktrace"]["frames"].empty());
    EXPECT_TRUE(x["stacktrace"]["frames"].back().contains("instruction_addr"));
    EXPECT_TRUE(e["contexts"].contains("device"));
    EXPECT_TRUE(e["contexts"].contains("os"));
    EXPECT_TRUE(e["contexts"].contains("app"));
    EXPECT_TRUE(e["contexts"].contains("runtime"));
    EXPECT_EQ(e["contexts"]["trace"]["trace_id"].get<std::string>().size(), 32u);
    EXPECT_FALSE(e["contexts"]["device"].contains("name"));
    EXPECT_TRUE(e.contains("debug_meta"));
}

TEST(SentryClient, NestedCausesComeFirst) {
    ClientFixture c;
    std::exception_ptr error;
    try {
        try {
            throw std::invalid_argument("inner");
        } catch (...) {
            std::throw_with_nested(std::runtime_error("outer"));
        }
    } catch (...) {
        error = std::current_exception();
    }
    Sentry::captureException(error);
    c.deliver();
    auto values = c.ingest.payloads("event").at(0)["exception"]["values"];
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0]["type"], "std::invalid_argument");
    EXPECT_EQ(values[0]["mechanism"]["type"], "chained");
    EXPECT_NE(values[1]["type"].get<std::string>().find("runtime_error"), std::string::npos);
    EXPECT_TRUE(values[1].contains("stacktrace"));
}

TEST(SentryClient, CaptureReturnsBeforeTheEnvelopeIsDelivered) {
    ClientFixture c;
    c.ingest.hold();
    std::string id = Sentry::captureMessage(Message{"slow ingest", {}, {}}, Level::warning);
    EXPECT_FALSE(id.empty());
    EXPECT_EQ(c.ingest.count(), 0u);
    c.ingest.release();
    c.deliver();
    EXPECT_EQ(c.ingest.count(), 1u);
}

TEST(SentryClient, AnIngestErrorDoesNotReachTheCaller) {
    ClientFixture c;
    c.ingest.setStatus(500);
    EXPECT_FALSE(Sentry::captureMessage(Message{"x", {}, {}}, Level::error).empty());
    c.deliver();
    EXPECT_EQ(c.ingest.count(), 1u);
}

struct HookCase {
    const char* name;
    std::function<std::optional<SentryEvent>(SentryEvent, Hint&)> hook;
    bool arrives;
    const char* message;
};

class BeforeSendHook : public ::testing::TestWithParam<HookCase> {};

TEST_P(BeforeSendHook, RewritesOrDrops) {
    const HookCase& hc = GetParam();
    ClientFixture c([&](SentryOptions& o) { o.beforeSend = hc.hook; });
    std::string id = Sentry::captureMessage(Message{"original", {}, {}}, Level::error);
    c.deliver();
    auto events = c.ingest.payloads("event");
    if (!hc.arrives) {
        EXPECT_TRUE(id.empty());
        EXPECT_TRUE(events.empty());
        return;
    }
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["message"]["formatted"], hc.message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BeforeSendHook,
    ::testing::Values(
        HookCase{"passes", [](SentryEvent e, Hint&) { return std::optional<SentryEvent>(std::move(e)); }, true,
                 "original"},
        HookCase{"rewrites",
                 [](SentryEvent e, Hint&) {
                     e.message->formatted = "rewritten";
                     return std::optional<SentryEvent>(std::move(e));
                 },
                 true, "rewritten"},
        HookCase{"drops", [](SentryEvent, Hint&) { return std::optional<SentryEvent>(); }, false, ""},
        HookCase{"throws",
                 [](SentryEvent, Hint&) -> std::optional<SentryEvent> { throw std::runtime_error("hook failed"); },
                 false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SentryClient, HintReachesTheHookAndNeverTheWire) {
    std::string seen;
    ClientFixture c([&](SentryOptions& o) {
        o.beforeSend = [&](SentryEvent e, Hint& h) {
            if (const Value* v = h.get("name")) seen = *v->string();
            return std::optional<SentryEvent>(std::move(e));
        };
    });
    Hint hint;
    hint.set("name", "UserRepository");
    hint.attachments.push_back(Attachment{"a.txt", "text/plain", "secret-bytes"});
    Sentry::captureException(std::make_exception_ptr(std::runtime_error("x")), std::nullopt, hint);
    c.deliver();
    EXPECT_EQ(seen, "UserRepository");
    auto received = c.ingest.received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].body.find("UserRepository"), std::string::npos);
    EXPECT_EQ(received[0].body.find("secret-bytes"), std::string::npos);
}

TEST(SentryClient, PerCaptureScopeAppliesToThatCaptureOnly) {
    ClientFixture c;
    Sentry::configureScope([](Scope& s) {
        User u;
        u.id = "scope-user";
        s.setUser(u);
        s.setTag("shared", "yes");
    });
    Sentry::captureMessage(Message{"one", {}, {}}, Level::info, std::nullopt, [](Scope& s) {
        s.level = Level::error;
        s.setTag("auth_failure", "token_refresh");
        s.fingerprint = {"auth_failure", "token_refresh", "server_error"};
    });
    Sentry::captureMessage(Message{"two", {}, {}}, Level::warning);
    c.deliver();
    auto events = c.ingest.payloads("event");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["level"], "error");
    EXPECT_EQ(events[0]["tags"]["auth_failure"], "token_refresh");
    EXPECT_EQ(events[0]["tags"]["shared"], "yes");
    EXPECT_EQ(events[0]["fingerprint"].size(), 3u);
    EXPECT_EQ(events[0]["user"]["id"], "scope-user");
    EXPECT_EQ(events[1]["level"], "warning");
    EXPECT_FALSE(events[1]["tags"].contains("auth_failure"));
    EXPECT_FALSE(events[1].contains("fingerprint"));
}

TEST(SentryClient, BreadcrumbHookRewritesDropsAndFailsClosed) {
    ClientFixture c([](SentryOptions& o) {
        o.maxBreadcrumbs = 3;
        o.beforeBreadcrumb = [](Breadcrumb b, Hint&) -> std::optional<Breadcrumb> {
            if (b.category == "print") return std::nullopt;
            if (b.category == "boom") throw std::runtime_error("hook failed");
            b.message = "seen:" + b.message.value_or("");
            return b;
        };
    });
    Sentry::addBreadcrumb(crumb("a", "ui"));
    Sentry::addBreadcrumb(crumb("b", "print"));
    Sentry::addBreadcrumb(crumb("c", "boom"));
    Sentry::addBreadcrumb(crumb("d", "ui"));
    Sentry::addBreadcrumb(crumb("e", "ui"));
    Sentry::addBreadcrumb(crumb("f", "navigation"));
    Sentry::captureMessage(Message{"m", {}, {}}, Level::error);
    c.deliver();
    auto values = c.ingest.payloads("event").at(0)["breadcrumbs"]["values"];
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0]["message"], "seen:d");
    EXPECT_EQ(values[1]["message"], "seen:e");
    EXPECT_EQ(values[2]["message"], "seen:f");
    EXPECT_EQ(values[2]["category"], "navigation");
    EXPECT_TRUE(values[2].contains("timestamp"));
}

TEST(SentryClient, FeedbackGoesThroughItsOwnHookAsAFeedbackItem) {
    int feedbackHookCalls = 0, sendHookCalls = 0;
    ClientFixture c([&](SentryOptions& o) {
        o.beforeSend = [&](SentryEvent e, Hint&) {
            ++sendHookCalls;
            return std::optional<SentryEvent>(std::move(e));
        };
        o.beforeSendFeedback = [&](SentryEvent e, Hint&) {
            ++feedbackHookCalls;
            return std::optional<SentryEvent>(std::move(e));
        };
    });
    FeedbackContext fb;
    fb.message = "the button does nothing";
    Sentry::captureFeedback(fb);
    c.deliver();
    EXPECT_EQ(feedbackHookCalls, 1);
    EXPECT_EQ(sendHookCalls, 0);
    auto items = c.ingest.payloads("feedback");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]["type"], "feedback");
    EXPECT_EQ(items[0]["contexts"]["feedback"]["message"], "the button does nothing");
}

TEST(SentryClient, ExceptionEscapingALoopCallbackIsCaptured) {
    ClientFixture c;
    c.loop.post([] { throw std::out_of_range("index 7"); });
    c.deliver();
    auto events = c.ingest.payloads("event");
    ASSERT_EQ(events.size(), 1u);
    const auto& x = events[0]["exception"]["values"][0];
    EXPECT_EQ(x["type"], "std::out_of_range");
    EXPECT_EQ(x["mechanism"]["type"], "event_loop");
    EXPECT_EQ(x["mechanism"]["handled"], false);
}

TEST(SentryClient, UnobservedFailedFutureIsCaptured) {
    ClientFixture c;
    { auto f = makeFailedFuture<int>(std::runtime_error("nobody looked")); }
    c.deliver();
    auto events = c.ingest.payloads("event");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["exception"]["values"][0]["mechanism"]["type"], "unobserved_future");
}

TEST(SentryClient, CloseReturnsToTheInertState) {
    {
        ClientFixture c;
        EXPECT_TRUE(Sentry::isEnabled());
    }
    EXPECT_FALSE(Sentry::isEnabled());
    EXPECT_EQ(Sentry::captureMessage(Message{"late", {}, {}}, Level::error), "");
}

TEST(SentryClientDeath, TerminateIsCapturedBeforeTheProcessEnds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    FakeIngest ingest;
    // The re-executed child inherits the parent's address and keeps it.
    setenv("QUORVANE_TEST_TERMINATE_DSN", ingest.dsn().c_str(), 0);
    EXPECT_DEATH(
        {
            TestEventLoop loop;
            auto f = Sentry::init([](SentryOptions& o) { o.dsn = std::getenv("QUORVANE_TEST_TERMINATE_DSN"); });
            loop.runUntilIdle();
            try {
                throw std::logic_error("broken invariant");
            } catch (...) {
                std::terminate();
            }
        },
        "");
    auto events = ingest.payloads("event");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["level"], "fatal");
    const auto& x = events[0]["exception"]["values"][0];
    EXPECT_EQ(x["type"], "std::logic_error");
    EXPECT_EQ(x["mechanism"]["type"], "terminate");
    EXPECT_EQ(x["mechanism"]["handled"], false);
}
