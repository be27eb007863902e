#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/sentry/dsn.h"
#include "platform/sentry/envelope.h"
#include "platform/sentry/stack_trace.h"

using namespace platform;
using namespace platform::sentry;

struct DsnCase {
    const char* text;
    bool valid;
    const char* url;
};

class DsnParse : public ::testing::TestWithParam<DsnCase> {};

TEST_P(DsnParse, ReadsProjectAddresses) {
    auto d = Dsn::parse(GetParam().text);
    ASSERT_EQ(d.has_value(), GetParam().valid);
    if (d) {
        EXPECT_EQ(d->envelopeUrl(), GetParam().url);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DsnParse,
    ::testing::Values(DsnCase{"https://abc123@o1.ingest.example.io/42", true, "https://o1.ingest.example.io/api/42/envelope/"},
                      DsnCase{"http://key@127.0.0.1:8123/7", true, "http://127.0.0.1:8123/api/7/envelope/"},
                      DsnCase{"https://key:old@host.example/relay/3/", true, "https://host.example/relay/api/3/envelope/"},
                      DsnCase{"https://host.example/42", false, ""},
                      DsnCase{"ftp://key@host.example/42", false, ""},
                      DsnCase{"https://key@host.example/project", false, ""},
                      DsnCase{"https://key@host.example:99999/1", false, ""},
                      DsnCase{"https://k ey@host.example/1", false, ""},
                      DsnCase{"", false, ""}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(DsnParse, AuthHeaderCarriesTheKeyAndTheClient) {
    auto d = Dsn::parse("https://abc123@host.example/1");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->authHeader("c/1"), "Sentry sentry_version=7, sentry_client=c/1, sentry_key=abc123");
}

TEST(WireFormat, EnvelopeHasHeaderItemHeaderAndPayload) {
    SdkInfo sdk{"sdk", "1", {}, {}};
    Envelope env = makeEnvelope("abc", "event", "{\"x\":1}", sdk, WallTime(std::chrono::seconds(0)));
    EXPECT_EQ(env.body,
              "{\"event_id\":\"abc\",\"sent_at\":\"1970-01-01T00:00:00.000Z\",\"sdk\":{\"name\":\"sdk\",\"version\":\"1\"}}\n"
              "{\"type\":\"event\",\"length\":7}\n{\"x\":1}\n");
}

TEST(WireFormat, EventFieldsUseTheProtocolNames) {
    SentryEvent e;
    e.eventId = "e1";
    e.timestamp = WallTime(std::chrono::microseconds(1705314030123456));
    e.level = Level::warning;
    e.message = Message{"hello 1", MessageTemplate("hello %s"), {"1"}};
    Breadcrumb b;
    b.category = "navigation";
    b.data = ValueMap{{"to", "/a"}, {"n", 3}, {"ok", true}, {"none", nullptr}};
    e.breadcrumbs.push_back(b);
    SentryException x;
    x.type = "T";
    StackFrame f;
    f.fileName = "main.cpp";
    f.lineNo = 10;
    f.inApp = true;
    x.stackTrace = StackTrace{{f}, true, std::nullopt, std::nullopt};
    e.exceptions.push_back(x);
    auto j = nlohmann::ordered_json::parse(eventToJson(e));
    EXPECT_EQ(j["timestamp"], "2024-01-15T10:20:30.123456Z");
    EXPECT_EQ(j["level"], "warning");
    EXPECT_EQ(j["message"]["formatted"], "hello 1");
    EXPECT_EQ(j["message"]["message"], "hello %s");
    EXPECT_EQ(j["breadcrumbs"]["values"][0]["data"]["n"], 3);
    EXPECT_TRUE(j["breadcrumbs"]["values"][0]["data"]["none"].is_null());
    EXPECT_EQ(j["exception"]["values"][0]["stacktrace"]["frames"][0]["lineno"], 10);
    EXPECT_EQ(j["exception"]["values"][0]["stacktrace"]["frames"][0]["in_app"], true);
    EXPECT_EQ(j["exception"]["values"][0]["stacktrace"]["snapshot"], true);
}

TEST(WireFormat, InvalidUtf8IsRepairedNotFatal) {
    SentryEvent e;
    e.eventId = "e1";
    e.message = Message{std::string("bad \xff\xfe text"), {}, {}};
    std::string json = eventToJson(e);
    auto parsed = nlohmann::ordered_json::parse(json, nullptr, false);
    EXPECT_FALSE(parsed.is_discarded());
}

TEST(WireFormat, TimestampsOutsideTheFormatRangeAreClamped) {
    EXPECT_EQ(formatTimestamp(WallTime(std::chrono::microseconds(-5))), "1970-01-01T00:00:00.000Z");
}

// Exported, so that dladdr can name it.
[[gnu::noinline]] StackTrace sentryTestCaptureHere() { return captureStackTrace(); }

TEST(StackTraces, FramesAreOldestFirstWithDemangledNamesAndImages) {
    StackTrace t = sentryTestCaptureHere();
    ASSERT_GE(t.frames.size(), 2u);
    const StackFrame& innermost = t.frames.back();
    ASSERT_TRUE(innermost.function.has_value());
    EXPECT_NE(innermost.function->find("sentryTestCaptureHere"), std::string::npos);
    EXPECT_TRUE(innermost.instructionAddr.has_value());
    EXPECT_TRUE(innermost.inApp.value_or(false));
    std::error_code ec;
    EXPECT_EQ(innermost.package, std::filesystem::read_symlink("/proc/self/exe", ec).string());
    auto images = debugImagesFor(t);
    ASSERT_FALSE(images.empty());
    bool withBuildId = false;
    for (const auto& i : images)
        if (i.codeId && i.debugId && i.debugId->size() == 36) withBuildId = true;
    EXPECT_TRUE(withBuildId);
}

// dladdr names the program by its argv[0]: a program started by a bare name
// or a relative path still knows its own frames and its own path.
TEST(StackTraces, TheProgramsFramesAreItsOwnWhateverItsArgv0) {
    for (const char* argv0 : {"sentry_wire_test", "./elsewhere/../sentry_wire_test"}) {
        SCOPED_TRACE(argv0);
        std::string filter = "--gtest_filter=StackTraces.FramesAreOldestFirstWithDemangledNamesAndImages";
        char* argv[] = {const_cast<char*>(argv0), filter.data(), nullptr};
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, environ), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

TEST(StackTraces, DemangleLeavesPlainNamesAlone) {
    EXPECT_EQ(demangle("_ZN3foo3barEv"), "foo::bar()");
    EXPECT_EQ(demangle("main"), "main");
    EXPECT_EQ(typeName(typeid(std::string)).find("basic_string"), std::string("std::__cxx11::").size());
}
