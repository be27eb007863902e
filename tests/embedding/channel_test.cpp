// Both ends of the platform channels in one process: the native messenger
// and method channels, the application's messenger over the C boundary.
#include <gtest/gtest.h>

#include <glib.h>

#include <nlohmann/json.hpp>

#include "embedding/app/abi_messenger.h"
#include "embedding/app/errors.h"
#include "embedding/app/platform_channel.h"
#include "embedding/native/messenger.h"
#include "embedding/native/method_channel.h"
#include "platform/async/glib_event_loop.h"

using embedding::Json;

namespace {

class ChannelTest : public ::testing::Test {
protected:
    ChannelTest() {
        native->fillAbi(abi);
        app = std::make_unique<embedding::AbiMessenger>(&abi, loop);
    }
    ~ChannelTest() override { native->shutdown(); }

    template <class T>
    const typename platform::Future<T>::Stored& wait(const platform::Future<T>& f) {
        gint64 deadline = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
        while (!f.isReady() && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, FALSE);
        EXPECT_TRUE(f.isReady());
        return f.get();
    }
    void waitError(const platform::Future<Json>& f) {
        gint64 deadline = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
        while (!f.isReady() && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, FALSE);
        ASSERT_TRUE(f.hasError());
    }

    platform::GLibEventLoop loop;
    std::shared_ptr<embedding::Messenger> native = embedding::Messenger::create();
    QvEntryArgs abi{};
    std::unique_ptr<embedding::AbiMessenger> app;
};

TEST_F(ChannelTest, MethodCallAnswersWithTheHandlersValue) {
    embedding::MethodChannel channel(native, "test/echo");
    std::string seenMethod;
    channel.setMethodCallHandler([&](const std::string& method, const Json& args, embedding::MethodResult result) {
        seenMethod = method;
        result.success(Json{{"echo", args}});
    });
    embedding::PlatformChannel client("test/echo", app.get());
    auto f = client.invokeMethod("say", Json{{"text", "hé"}, {"n", 2}});
    EXPECT_EQ(wait(f), (Json{{"echo", {{"text", "hé"}, {"n", 2}}}}));
    EXPECT_EQ(seenMethod, "say");
}

TEST_F(ChannelTest, AnswerNeverArrivesInline) {
    embedding::MethodChannel channel(native, "test/now");
    channel.setMethodCallHandler(
        [](const std::string&, const Json&, embedding::MethodResult result) { result.success(1); });
    bool replied = false;
    app->send("test/now", R"({"method":"x","args":null})", [&](std::optional<std::string>) { replied = true; });
    EXPECT_FALSE(replied);
    gint64 deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
    while (!replied && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, FALSE);
    EXPECT_TRUE(replied);
}

TEST_F(ChannelTest, ErrorAnswerCarriesCodeMessageAndDetails) {
    embedding::MethodChannel channel(native, "test/fail");
    channel.setMethodCallHandler([](const std::string&, const Json&, embedding::MethodResult result) {
        result.error("denied", "not allowed", Json{{"reason", 7}});
    });
    auto f = embedding::PlatformChannel("test/fail", app.get()).invokeMethod("go");
    waitError(f);
    try {
        f.get();
        FAIL();
    } catch (const embedding::PlatformError& e) {
        EXPECT_EQ(e.code(), "denied");
        EXPECT_EQ(e.message(), "not allowed");
        ASSERT_NE(e.details(), nullptr);
        EXPECT_EQ((*e.details())["reason"], 7);
    }
}

TEST_F(ChannelTest, ChannelWithoutHandlerIsAMissingPlugin) {
    auto f = embedding::PlatformChannel("test/nobody", app.get()).invokeMethod("hello");
    waitError(f);
    try {
        f.get();
        FAIL();
    } catch (const embedding::MissingPluginError& e) {
        EXPECT_EQ(e.channel(), "test/nobody");
        EXPECT_EQ(e.method(), "hello");
    }
}

TEST_F(ChannelTest, UnknownMethodAndDroppedResultAreMissingPlugins) {
    embedding::MethodChannel channel(native, "test/partial");
    channel.setMethodCallHandler([](const std::string& method, const Json&, embedding::MethodResult result) {
        if (method == "unknown") result.notImplemented();
        // "dropped": the result goes out of scope unanswered.
    });
    embedding::PlatformChannel client("test/partial", app.get());
    for (const char* method : {"unknown", "dropped"}) {
        auto f = client.invokeMethod(method);
        waitError(f);
        EXPECT_THROW(f.get(), embedding::MissingPluginError) << method;
    }
}

// The call for which nothing native is the usual case: the answer, or
// nullopt where invokeMethod fails with a MissingPluginError; a native
// error still fails the call.
TEST_F(ChannelTest, CallIfHandledAnswersNothingWhereNothingNativeHandlesIt) {
    embedding::MethodChannel channel(native, "test/some");
    channel.setMethodCallHandler([](const std::string& method, const Json& args, embedding::MethodResult result) {
        if (method == "echo") result.success(args);
        if (method == "unknown") result.notImplemented();
        if (method == "fail") result.error("denied", "not allowed", Json());
        // "dropped": the result goes out of scope unanswered.
    });
    embedding::PlatformChannel some("test/some", app.get());
    auto echoed = some.invokeMethodIfHandled("echo", Json{{"n", 3}});
    ASSERT_TRUE(wait(echoed).has_value());
    EXPECT_EQ(*wait(echoed), (Json{{"n", 3}}));

    struct Case {
        const char* channel;
        const char* method;
    };
    for (const Case& c : {Case{"test/nobody", "hello"}, Case{"test/some", "unknown"}, Case{"test/some", "dropped"}}) {
        auto f = embedding::PlatformChannel(c.channel, app.get()).invokeMethodIfHandled(c.method);
        EXPECT_EQ(wait(f), std::nullopt) << c.channel << " " << c.method;
        EXPECT_FALSE(f.hasError()) << c.channel << " " << c.method;
    }

    auto failed = some.invokeMethodIfHandled("fail");
    gint64 deadline = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    while (!failed.isReady() && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, FALSE);
    ASSERT_TRUE(failed.hasError());
    EXPECT_THROW(failed.get(), embedding::PlatformError);
}

TEST_F(ChannelTest, LaterAnswerStillArrives) {
    embedding::MethodChannel channel(native, "test/later");
    std::optional<embedding::MethodResult> held;
    channel.setMethodCallHandler(
        [&](const std::string&, const Json&, embedding::MethodResult result) { held.emplace(std::move(result)); });
    auto f = embedding::PlatformChannel("test/later", app.get()).invokeMethod("wait");
    gint64 deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
    while (!held && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, FALSE);
    ASSERT_TRUE(held);
    EXPECT_FALSE(f.isReady());
    held->success("done");
    EXPECT_EQ(wait(f), Json("done"));
}

TEST_F(ChannelTest, NativeSideCallsTheApplicationsHandler) {
    embedding::PlatformChannel client("test/events", app.get());
    std::vector<std::string> seen;
    client.setMethodCallHandler([&](const std::string& method, const Json& args) {
        seen.push_back(method + ":" + args.dump());
        if (method == "bad") throw embedding::PlatformError("nope", "refused");
        return platform::makeReadyFuture(Json(42));
    });
    embedding::MethodChannel channel(native, "test/events");
    std::optional<embedding::MethodChannel::Answer> good, bad, missing;
    channel.invokeMethod("tick", Json{{"n", 1}}, [&](embedding::MethodChannel::Answer a) { good = a; });
    channel.invokeMethod("bad", Json(), [&](embedding::MethodChannel::Answer a) { bad = a; });
    embedding::MethodChannel(native, "test/unheard").invokeMethod("x", Json(), [&](embedding::MethodChannel::Answer a) {
        missing = a;
    });
    gint64 deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
    while (!(good && bad && missing) && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, FALSE);
    ASSERT_TRUE(good && bad && missing);
    EXPECT_TRUE(good->handled && good->ok);
    EXPECT_EQ(*good->value, Json(42));
    EXPECT_TRUE(bad->handled);
    EXPECT_FALSE(bad->ok);
    EXPECT_EQ(bad->code, "nope");
    EXPECT_FALSE(missing->handled);
    EXPECT_EQ(seen, (std::vector<std::string>{"tick:{\"n\":1}", "bad:null"}));
}

TEST_F(ChannelTest, AfterShutdownEveryCallIsAMissingPlugin) {
    embedding::MethodChannel channel(native, "test/gone");
    channel.setMethodCallHandler(
        [](const std::string&, const Json&, embedding::MethodResult result) { result.success(true); });
    native->shutdown();
    auto f = embedding::PlatformChannel("test/gone", app.get()).invokeMethod("x");
    waitError(f);
    EXPECT_THROW(f.get(), embedding::MissingPluginError);
}

TEST_F(ChannelTest, MalformedMessageIsRefusedWithAnError) {
    embedding::MethodChannel channel(native, "test/strict");
    bool called = false;
    channel.setMethodCallHandler(
        [&](const std::string&, const Json&, embedding::MethodResult result) { called = true, result.success(); });
    std::optional<std::optional<std::string>> answer;
    app->send("test/strict", "not json", [&](std::optional<std::string> a) { answer = a; });
    gint64 deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
    while (!answer && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, FALSE);
    ASSERT_TRUE(answer && *answer);
    EXPECT_NE((*answer)->find("bad-call"), std::string::npos);
    EXPECT_FALSE(called);
}

}  // namespace
