#include <gtest/gtest.h>

#include <stdexcept>

#include "app/services/auth/store/auth_failure_signal.h"
#include "app/services/error_reporting/sanitized_transport_failure.h"
#include "app/services/error_reporting/sentry_scrubbing.h"
#include "app/services/error_reporting/sentry_service.h"
#include "tests/app/services/error_reporting/test_failures.h"

using namespace platform::sentry;
using quorvane::SentryService;
namespace scrubbing = quorvane::scrubbing;
using namespace error_reporting_test;

namespace {

const char* kUuid = "2f1e9c1a-8f7b-4c4e-9a55-0d1c2b3a4f5e";

SentryException exceptionOf(std::exception_ptr e, std::string type = "std::runtime_error") {
    SentryException x;
    x.type = std::move(type);
    x.value = "raw free text of Jane Doe";
    x.throwable = e;
    return x;
}

Breadcrumb crumbOf(std::string category, ValueMap data = {}, std::optional<std::string> message = std::nullopt) {
    Breadcrumb b;
    b.category = std::move(category);
    b.message = std::move(message);
    b.level = Level::info;
    if (!data.empty()) b.data = std::move(data);
    return b;
}

}  // namespace

TEST(SafeEvent, KeepsOnlyAllowListedFields) {
    SentryEvent e;
    e.eventId = "abcdef0123456789abcdef0123456789";
    e.timestamp = platform::WallTime(std::chrono::seconds(1700000000));
    e.level = Level::warning;
    e.platform = "native";
    e.release = "quorvane@1.0.0+7";
    e.dist = "7";
    e.environment = "prod";
    e.serverName = "janes-laptop";
    e.logger = "jane";
    e.culprit = "jane";
    e.extra.set("body", "{\"email\":\"jane@example.com\"}");
    e.modules.emplace_back("libjane", "1");
    e.request = Request{"https://x", "POST", "a=b", "pw", "c=d", {}};
    e.contexts.other.set("patient", "Jane Doe");
    e.contexts.feedback = FeedbackContext{"Jane Doe wrote this", "jane@example.com", "Jane", {}, {}};
    SentryEvent out = scrubbing::safeEvent(e);
    EXPECT_EQ(out.eventId, e.eventId);
    EXPECT_EQ(out.timestamp, e.timestamp);
    EXPECT_EQ(out.level, Level::warning);
    EXPECT_EQ(out.platform, "native");
    EXPECT_EQ(out.release, "quorvane@1.0.0+7");
    EXPECT_EQ(out.dist, "7");
    EXPECT_EQ(out.environment, "prod");
    EXPECT_FALSE(out.serverName || out.logger || out.culprit || out.request || out.contexts.feedback);
    EXPECT_TRUE(out.extra.empty());
    EXPECT_TRUE(out.modules.empty());
    EXPECT_TRUE(out.contexts.other.empty());
    ASSERT_TRUE(out.sdk);
    EXPECT_FALSE(out.throwable);
}

TEST(SafeEvent, ReplacesAnIdThatIsNotAnId) {
    SentryEvent e;
    e.eventId = "jane@example.com";
    SentryEvent out = scrubbing::safeEvent(e);
    EXPECT_EQ(out.eventId.size(), 32u);
    EXPECT_EQ(out.eventId.find('@'), std::string::npos);
}

TEST(SafeEvent, MessageTravelsAsItsTemplateOnly) {
    SentryEvent withTemplate;
    withTemplate.message =
        Message{"export failed: Jane Doe", MessageTemplate("export failed: %s"), {"Jane Doe"}};
    auto m = scrubbing::safeEvent(withTemplate).message;
    ASSERT_TRUE(m);
    EXPECT_EQ(m->formatted, "export failed: %s");
    EXPECT_FALSE(m->templateText);
    EXPECT_TRUE(m->params.empty());

    // Text made at run time never travels, however it reads.
    SentryEvent formattedOnly;
    formattedOnly.message = Message{"Chart of Jane Doe, DOB 01/15/1980, MRN 4471923", std::nullopt, {}};
    EXPECT_EQ(scrubbing::safeEvent(formattedOnly).message->formatted, "<redacted-text>");
}

TEST(SafeEvent, TemplateWithAnIdentifierOfTheCode) {
    auto t = MessageTemplate::withIdentifier("session purge step failed: ", "photo_disk_cache");
    ASSERT_TRUE(t);
    SentryEvent e;
    e.message = Message{std::nullopt, *t, {}};
    EXPECT_EQ(scrubbing::safeEvent(e).message->formatted, "session purge step failed: photo_disk_cache");
    for (const char* notAnIdentifier : {"Jane Doe", "", "jane@example.com", "_x", "a/b", "9lives"})
        EXPECT_FALSE(MessageTemplate::withIdentifier("step failed: ", notAnIdentifier)) << notAnIdentifier;
    // An identifier that a detector objects to is not sent either.
    e.message = Message{std::nullopt, *MessageTemplate::withIdentifier("step failed: ", "jane_5035550142"), {}};
    EXPECT_EQ(scrubbing::safeEvent(e).message->formatted, "<redacted-text>");
}

TEST(SafeEvent, TransactionNameIsARouteTemplate) {
    SentryEvent e;
    e.transaction = "/reset-password/Xy7tokenQ?x=1";
    EXPECT_EQ(scrubbing::safeEvent(e).transaction, "/reset-password/:correspondenceId");
    e.transaction = "/u/janedoe";
    EXPECT_EQ(scrubbing::safeEvent(e).transaction, "<unmatched>");
    e.transaction = "CurrentUserController";
    EXPECT_EQ(scrubbing::safeEvent(e).transaction, "CurrentUserController");
}

TEST(SafeEvent, FingerprintKeepsTokensOnly) {
    SentryEvent e;
    e.fingerprint = {"{{ default }}", "auth_failure", "Jane Doe", "jane@example.com", "token_refresh"};
    EXPECT_EQ(scrubbing::safeEvent(e).fingerprint,
              (std::vector<std::string>{"{{ default }}", "auth_failure", "token_refresh"}));
}

struct ValueCase {
    const char* name;
    std::function<SentryException()> exception;
    std::function<std::exception_ptr()> eventError;
    std::optional<std::string> value;
    std::string type;
};

class SafeException : public ::testing::TestWithParam<ValueCase> {};

TEST_P(SafeException, ValueIsTypeStatusAndCodeOnly) {
    const auto& c = GetParam();
    SentryException out = scrubbing::safeException(c.exception(), c.eventError());
    EXPECT_EQ(out.value, c.value);
    EXPECT_EQ(out.type, c.type);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SafeException,
    ::testing::Values(
        ValueCase{"freeTextDropped",
                  [] { return exceptionOf(std::make_exception_ptr(std::runtime_error("Patient Jane Doe, DOB 01/02/1980"))); },
                  [] { return std::exception_ptr(); }, std::nullopt, "std::runtime_error"},
        ValueCase{"serverErrorStatus", [] { return exceptionOf(badResponse(500), "platform::VexoException"); },
                  [] { return std::exception_ptr(); }, "badResponse (status: 500)", "platform::VexoException"},
        ValueCase{"machineCode",
                  [] {
                      return exceptionOf(badResponse(422, {{"error", "possible_phi"}, {"message", "Jane Doe"}}),
                                         "platform::VexoException");
                  },
                  [] { return std::exception_ptr(); }, "badResponse code=possible_phi (status: 422)",
                  "platform::VexoException"},
        // A code the contract does not name is whatever the server echoed.
        ValueCase{"oneWordCodeOfTheServer",
                  [] { return exceptionOf(badResponse(400, {{"error", "jane_doe"}}), "platform::VexoException"); },
                  [] { return std::exception_ptr(); }, "badResponse code=<code> (status: 400)", "platform::VexoException"},
        ValueCase{"nameAsCode",
                  [] { return exceptionOf(badResponse(409, {{"error", "drjanesmith"}}), "platform::VexoException"); },
                  [] { return std::exception_ptr(); }, "badResponse code=<code> (status: 409)", "platform::VexoException"},
        ValueCase{"statusCode",
                  [] { return exceptionOf(badResponse(400, {{"error", "http_400"}}), "platform::VexoException"); },
                  [] { return std::exception_ptr(); }, "badResponse code=http_400", "platform::VexoException"},
        ValueCase{"sanitizedFailureWithAName",
                  [] {
                      return exceptionOf(std::make_exception_ptr(quorvane::SanitizedTransportFailure("badResponse", 422, "rosalind_okafor")),
                                         "quorvane::SanitizedTransportFailure");
                  },
                  [] { return std::exception_ptr(); },
                  "SanitizedTransportFailure(type=badResponse status=422 code=<code>)", "SanitizedTransportFailure"},
        ValueCase{"statusFromTheEventError",
                  [] { return exceptionOf(std::make_exception_ptr(std::runtime_error("x"))); },
                  [] { return badResponse(500); }, "(status: 500)", "std::runtime_error"},
        ValueCase{"statusAlreadyMentioned",
                  [] {
                      return exceptionOf(std::make_exception_ptr(quorvane::AuthFailureSignal("token_refresh", "denied", 404)),
                                         "quorvane::AuthFailureSignal");
                  },
                  [] { return badResponse(404); }, "AuthFailure(token_refresh): denied (status: 404)", "AuthFailureSignal"},
        ValueCase{"sanitizedFailure",
                  [] {
                      return exceptionOf(std::make_exception_ptr(quorvane::SanitizedTransportFailure("badResponse", 422, "possible_phi")),
                                         "quorvane::SanitizedTransportFailure");
                  },
                  [] { return std::exception_ptr(); },
                  "SanitizedTransportFailure(type=badResponse status=422 code=possible_phi)", "SanitizedTransportFailure"},
        ValueCase{"freeTextType",
                  [] { return exceptionOf(std::make_exception_ptr(std::runtime_error("x")), "Jane Doe's error"); },
                  [] { return std::exception_ptr(); }, std::nullopt, "Exception"},
        ValueCase{"noThrowableNoValue",
                  [] {
                      SentryException x;
                      x.value = "jane@example.com";
                      return x;
                  },
                  [] { return std::exception_ptr(); }, std::nullopt, "Exception"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SafeException, ModuleAndThreadAreNotCarried) {
    SentryException x = exceptionOf(nullptr);
    x.module = "jane";
    x.threadId = 7;
    SentryException out = scrubbing::safeException(x, nullptr);
    EXPECT_FALSE(out.module || out.threadId || out.throwable);
}

TEST(SafeMechanism, KeepsTypeFlagsAndIdsOnly) {
    Mechanism m;
    m.type = "Jane Doe handler";
    m.handled = false;
    m.exceptionId = 1;
    m.parentId = 0;
    m.isExceptionGroup = true;
    m.description = "jane";
    m.data = ValueMap{{"x", "y"}};
    m.meta = ValueMap{{"x", "y"}};
    m.source = "cause";
    auto out = scrubbing::safeMechanism(m);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->type, "generic");
    EXPECT_EQ(out->handled, false);
    EXPECT_EQ(out->exceptionId, 1);
    EXPECT_EQ(out->parentId, 0);
    EXPECT_EQ(out->isExceptionGroup, true);
    EXPECT_FALSE(out->description || out->data || out->meta || out->source);
    m.type = "event_loop";
    EXPECT_EQ(scrubbing::safeMechanism(m)->type, "event_loop");
    EXPECT_FALSE(scrubbing::safeMechanism(std::nullopt));
}

TEST(SafeStackTrace, KeepsTheTwoHundredFramesNearestTheFailure) {
    StackTrace t;
    for (int i = 0; i < 250; ++i) {
        StackFrame f;
        f.function = "f" + std::to_string(i);
        t.frames.push_back(f);
    }
    t.registers = ValueMap{{"rip", "0x1"}};
    t.snapshot = true;
    auto out = scrubbing::safeStackTrace(t);
    ASSERT_TRUE(out);
    ASSERT_EQ(out->frames.size(), 200u);
    EXPECT_EQ(out->frames.front().function, "f50");
    EXPECT_EQ(out->frames.back().function, "f249");
    EXPECT_EQ(out->snapshot, true);
    EXPECT_FALSE(out->registers);
    EXPECT_FALSE(scrubbing::safeStackTrace(StackTrace{}));
}

TEST(SafeStackFrame, RebuildsEachField) {
    StackFrame f;
    f.absPath = "C:\\src\\app\\lib\\main.cpp";
    f.function = "quorvane::Foo::bar(int)";
    f.module = "/home/jane.doe/lib/libapp.so";
    f.package = "/home/jane.doe/lib/libapp.so";
    f.platform = "native";
    f.lineNo = 12;
    f.colNo = 3;
    f.inApp = true;
    f.native = true;
    f.instructionAddr = "0x1234";
    f.framesOmitted = std::make_pair(1, 2);
    f.contextLine = "patient.name = \"Jane\"";
    f.vars = ValueMap{{"name", "Jane"}};
    StackFrame out = scrubbing::safeStackFrame(f);
    EXPECT_EQ(out.fileName, "main.cpp");
    EXPECT_EQ(out.function, "quorvane::Foo::bar");
    EXPECT_EQ(out.module, "libapp.so");
    EXPECT_EQ(out.package, "libapp.so");
    EXPECT_EQ(out.platform, "native");
    EXPECT_EQ(out.lineNo, 12);
    EXPECT_EQ(out.colNo, 3);
    EXPECT_EQ(out.inApp, true);
    EXPECT_EQ(out.native, true);
    EXPECT_FALSE(out.absPath || out.instructionAddr || out.framesOmitted || out.contextLine || out.vars);

    StackFrame photo;
    photo.fileName = "photo of patient.jpg";
    photo.package = "jane.doe@example.com";
    StackFrame photoOut = scrubbing::safeStackFrame(photo);
    EXPECT_FALSE(photoOut.fileName || photoOut.package);
}

TEST(SafeDebugMeta, ImagePathsBecomeBaseNames) {
    DebugMeta m;
    DebugImage i;
    i.codeFile = "/home/jane.doe/.local/share/quorvane/lib/libapp.so";
    i.debugFile = "/home/jane.doe/debug/libapp.so.debug";
    i.debugId = "0a1b2c3d-aaaa-bbbb-cccc-001122334455";
    i.codeId = "0a1b2c3daaaabbbbcccc001122334455deadbeef";
    i.imageAddr = "0x7f0000000000";
    i.imageSize = 4096;
    i.arch = "x86_64";
    m.images.push_back(i);
    auto out = scrubbing::safeDebugMeta(m);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->images[0].codeFile, "libapp.so");
    EXPECT_EQ(out->images[0].debugFile, "libapp.so.debug");
    EXPECT_EQ(out->images[0].imageSize, 4096);
    EXPECT_EQ(out->images[0].arch, "x86_64");
}

struct TagCase {
    const char* name;
    std::string key;
    std::string value;
    std::optional<std::string> kept;
};

class SafeTags : public ::testing::TestWithParam<TagCase> {};

TEST_P(SafeTags, AllowListedKeysAndTokenValues) {
    auto out = scrubbing::safeTags({{GetParam().key, GetParam().value}});
    if (!GetParam().kept) {
        EXPECT_FALSE(out.has_value());
        return;
    }
    ASSERT_TRUE(out);
    ASSERT_EQ(out->size(), 1u);
    EXPECT_EQ((*out)[0].second, *GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SafeTags,
    ::testing::Values(TagCase{"screen", "screen", "CasePage", "CasePage"},
                      TagCase{"authFailure", "auth_failure", "token_refresh", "token_refresh"},
                      TagCase{"screenValueWithAnAddress", "screen", "jane@example.com", std::nullopt},
                      TagCase{"partlyDetectedValue", "screen", "jane_5035550142", std::nullopt},
                      TagCase{"patientId", "patient_id", "123", std::nullopt},
                      TagCase{"displayName", "displayName", "Jane", std::nullopt},
                      TagCase{"keyWithBlank", "my tag", "x", std::nullopt},
                      TagCase{"notOnTheList", "feature", "feed", std::nullopt},
                      TagCase{"freeTextValue", "screen", "Jane Doe", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct UserCase {
    const char* name;
    std::optional<std::string> id;
    bool kept;
};

class SafeUser : public ::testing::TestWithParam<UserCase> {};

TEST_P(SafeUser, OpaqueIdsOnly) {
    std::optional<User> u;
    if (GetParam().id) {
        u = User{};
        u->id = GetParam().id;
        u->email = "jane@example.com";
        u->name = "Jane Doe";
        u->username = "jane";
        u->ipAddress = "10.0.0.1";
        u->data = ValueMap{{"role", "dentist"}};
    }
    auto out = scrubbing::safeUser(u);
    ASSERT_EQ(out.has_value(), GetParam().kept);
    if (out) {
        EXPECT_EQ(out->id, GetParam().id);
        EXPECT_FALSE(out->email || out->name || out->username || out->ipAddress || out->data);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SafeUser,
                         ::testing::Values(UserCase{"uuid", kUuid, true}, UserCase{"upperUuid", "2F1E9C1A-8F7B-4C4E-9A55-0D1C2B3A4F5E", true},
                                           UserCase{"shortToken", "u_123", false},
                                           UserCase{"name", "John Smith", false},
                                           UserCase{"email", "jane@example.com", false},
                                           UserCase{"uuidThatReadsAsAPhoneNumber", "12345678-9012-4abc-8def-0123456789ab", false},
                                           UserCase{"none", std::nullopt, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SafeContexts, DeviceWithoutNameOsNameAndVersionOnly) {
    Contexts c;
    c.device = DeviceContext{"janes-laptop", "Desktop", "XPS", "x86_64", 1024, 8, false};
    c.os = OsContext{"debian", "12", "b1", "6.1.0", "Debian GNU/Linux 12", "janes-laptop"};
    c.app = AppContext{"quorvane", "1.0.0", "7", "quorvane", std::nullopt, true};
    c.runtimes.push_back(RuntimeContext{"glibc", "2.36", "glibc 2.36 on janes-laptop"});
    TraceContext t;
    t.traceId = "abcdef0123456789abcdef0123456789";
    t.spanId = "abcdef0123456789";
    t.op = "ui.load";
    t.description = "GET /users/42";
    t.data = ValueMap{{"frames.total", 3}, {"user.email", "jane@example.com"}};
    c.trace = t;
    c.other.set("patient", "Jane");
    Contexts out = scrubbing::safeContexts(c);
    ASSERT_TRUE(out.device && out.os && out.app && out.trace);
    EXPECT_FALSE(out.device->name);
    EXPECT_EQ(out.device->arch, "x86_64");
    EXPECT_EQ(out.device->processorCount, 8);
    EXPECT_EQ(out.os->name, "debian");
    EXPECT_EQ(out.os->version, "12");
    EXPECT_FALSE(out.os->build || out.os->kernelVersion || out.os->rawDescription || out.os->hostName);
    ASSERT_EQ(out.runtimes.size(), 1u);
    EXPECT_FALSE(out.runtimes[0].rawDescription);
    EXPECT_EQ(out.trace->description, "GET /users/:userId");
    ASSERT_TRUE(out.trace->data);
    EXPECT_EQ(out.trace->data->size(), 1u);
    EXPECT_TRUE(out.other.empty());
}

TEST(SafeContexts, TraceWithoutValidIdsIsDropped) {
    TraceContext t;
    t.traceId = "not-a-trace";
    t.spanId = "abcdef0123456789";
    EXPECT_FALSE(scrubbing::scrubTraceContext(t));
}

TEST(SafeSpanData, AllowListedKeysWithPlainValues) {
    ValueMap data{{"http.request.method", "GET"},
                  {"http.response.status_code", 500},
                  {"blocked_main_thread", false},
                  {"thread.name", "main thread"},
                  {"file.size", 1.5},
                  {"user.email", "jane@example.com"},
                  {"from-cache", ValueList{1, 2}},
                  {"app_start_type", "jane@example.com"}};
    auto out = scrubbing::safeSpanData(data);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->size(), 4u);
    EXPECT_TRUE(out->contains("http.request.method"));
    EXPECT_TRUE(out->contains("http.response.status_code"));
    EXPECT_TRUE(out->contains("blocked_main_thread"));
    EXPECT_TRUE(out->contains("file.size"));
    EXPECT_FALSE(scrubbing::safeSpanData(ValueMap{}));
}

TEST(SafeCrumbs, OnlyNavigationAndLifecycleTravel) {
    std::vector<Breadcrumb> crumbs{crumbOf("ui", {}, "tapped Save"), crumbOf("ui.error", {}, "x.y"),
                                   crumbOf("performance", ValueMap{{"duration_ms", 3}}, "p.build"),
                                   crumbOf("navigation", ValueMap{{"state", "didPush"},
                                                                  {"from", "/cases/42?tab=1"},
                                                                  {"to", "/reset-password/Tok3n"},
                                                                  {"to_arguments", ValueMap{{"id", "42"}}},
                                                                  {"extra", "x"}}),
                                   crumbOf("app.lifecycle", ValueMap{{"state", "resumed"}}),
                                   crumbOf("ui.lifecycle", {}, "Jane Doe opened")};
    auto out = scrubbing::safeCrumbs(crumbs);
    ASSERT_TRUE(out);
    ASSERT_EQ(out->size(), 3u);
    EXPECT_EQ((*out)[0].category, "navigation");
    ASSERT_TRUE((*out)[0].data);
    const ValueMap& d = *(*out)[0].data;
    EXPECT_EQ(d.size(), 3u);
    EXPECT_EQ(*d.find("state")->string(), "didPush");
    EXPECT_EQ(*d.find("from")->string(), "/cases/:caseId");
    EXPECT_EQ(*d.find("to")->string(), "/reset-password/:correspondenceId");
    EXPECT_EQ((*out)[1].category, "app.lifecycle");
    EXPECT_EQ((*out)[2].category, "ui.lifecycle");
    EXPECT_FALSE((*out)[2].message);
    EXPECT_FALSE(scrubbing::safeCrumbs({crumbOf("ui")}));
}

TEST(AllowlistedCrumbData, TakesTextsOfTheFourKeys) {
    EXPECT_FALSE(scrubbing::allowlistedCrumbData(std::nullopt));
    EXPECT_FALSE(scrubbing::allowlistedCrumbData(ValueMap{{"state", 3}, {"other", "x"}}));
    auto out = scrubbing::allowlistedCrumbData(
        ValueMap{{"screen", "  CasePage \nsecond"}, {"state", "   "}, {"to", "https://storage.googleapis.com/x?sig=1"}});
    ASSERT_TRUE(out);
    EXPECT_EQ(out->size(), 2u);
    EXPECT_EQ(*out->find("screen")->string(), "CasePage");
    EXPECT_EQ(*out->find("to")->string(), "<unmatched>");
}

TEST(SafeTransaction, RebuiltFromTheAllowList) {
    SentryTransaction t;
    t.eventId = "abcdef0123456789abcdef0123456789";
    t.transaction = "/activate/Tok3nXYZ";
    t.request = Request{"https://x/activate/Tok3nXYZ", "GET", {}, {}, {}, {}};
    t.extra.set("token", "Tok3nXYZ");
    t.message = Message{"jane@example.com", {}, {}};
    User u;
    u.id = kUuid;
    u.email = "jane@example.com";
    t.user = u;
    t.tags = {{"screen", "CasePage"}, {"email", "jane@example.com"}};
    t.breadcrumbs = {crumbOf("ui", {}, "x"), crumbOf("navigation", ValueMap{{"to", "/cases/9"}})};
    Span s;
    s.traceId = "abcdef0123456789abcdef0123456789";
    s.spanId = "abcdef0123456789";
    s.op = "http.client";
    s.description = "POST https://api.example.com/auth/reset/Tok3n?email=jane@example.com";
    s.data = ValueMap{{"http.request.method", "POST"}, {"body", "{\"password\":\"x\"}"}};
    s.tags = {{"email", "jane@example.com"}};
    t.spans.push_back(s);
    t.measurements.set("frames_total", 10);
    SentryTransaction out = scrubbing::safeTransaction(t);
    EXPECT_EQ(out.type, "transaction");
    EXPECT_EQ(out.transaction, "/activate/:token");
    EXPECT_FALSE(out.request || out.message);
    EXPECT_TRUE(out.extra.empty());
    EXPECT_TRUE(out.measurements.empty());
    ASSERT_TRUE(out.user);
    EXPECT_FALSE(out.user->email);
    ASSERT_EQ(out.tags.size(), 1u);
    ASSERT_EQ(out.breadcrumbs.size(), 1u);
    ASSERT_EQ(out.spans.size(), 1u);
    EXPECT_EQ(out.spans[0].description, "POST https://api.example.com/auth/reset/:token");
    EXPECT_EQ(out.spans[0].data.size(), 1u);
    EXPECT_TRUE(out.spans[0].tags.empty());
}

TEST(BeforeSendHook, DropsNoiseAndEmptiesTheHint) {
    Hint hint;
    hint.set("name", "UserRepository");
    hint.attachments.push_back(Attachment{"a", "b", "c"});
    SentryEvent notFound;
    notFound.throwable = badResponse(404);
    notFound.level = Level::error;
    EXPECT_FALSE(scrubbing::scrubBeforeSend(notFound, hint));
    EXPECT_TRUE(hint.empty());

    SentryEvent info;
    info.level = Level::info;
    info.message = Message{"hello", MessageTemplate("hello"), {}};
    EXPECT_FALSE(scrubbing::scrubBeforeSend(info, hint));

    SentryEvent serverError;
    serverError.throwable = badResponse(500);
    serverError.exceptions.push_back(exceptionOf(serverError.throwable, "platform::VexoException"));
    serverError.level = Level::error;
    hint.set("name", "UserRepository");
    auto kept = scrubbing::scrubBeforeSend(serverError, hint);
    ASSERT_TRUE(kept);
    EXPECT_TRUE(hint.empty());
    EXPECT_EQ(kept->exceptions[0].value, "badResponse (status: 500)");
}

struct CrumbCase {
    const char* name;
    std::function<Breadcrumb()> make;
    std::function<void(const std::optional<Breadcrumb>&)> check;
};

class BeforeBreadcrumbHook : public ::testing::TestWithParam<CrumbCase> {};

TEST_P(BeforeBreadcrumbHook, ScrubsWhenRecorded) {
    Hint h;
    GetParam().check(scrubbing::scrubBeforeBreadcrumb(GetParam().make(), h));
}

INSTANTIATE_TEST_SUITE_P(
    Table, BeforeBreadcrumbHook,
    ::testing::Values(
        CrumbCase{"printDropped", [] { return crumbOf("print", {}, "x"); },
                  [](const auto& c) { EXPECT_FALSE(c.has_value()); }},
        CrumbCase{"consoleDropped", [] { return crumbOf("console", {}, "x"); },
                  [](const auto& c) { EXPECT_FALSE(c.has_value()); }},
        CrumbCase{"navigationAllowListed",
                  [] {
                      return crumbOf("navigation", ValueMap{{"to", "/cases/4?x=1"}, {"to_arguments", "a"}},
                                     "went to jane@example.com");
                  },
                  [](const auto& c) {
                      ASSERT_TRUE(c);
                      EXPECT_EQ(c->message, "went to <redacted-email>");
                      EXPECT_EQ(c->data->size(), 1u);
                      EXPECT_EQ(*c->data->find("to")->string(), "/cases/:caseId");
                  }},
        CrumbCase{"navigationWordsSwallowedByAQueryAreNotKept",
                  [] { return crumbOf("navigation", {}, "?tab=photos#010Rosalind Okafor"); },
                  [](const auto& c) {
                      ASSERT_TRUE(c);
                      EXPECT_FALSE(c->message.has_value());
                  }},
        CrumbCase{"navigationFirstLineOfANameIsNotKept",
                  [] { return crumbOf("navigation", {}, "Rosalind\nOkafor"); },
                  [](const auto& c) {
                      ASSERT_TRUE(c);
                      EXPECT_FALSE(c->message.has_value());
                  }},
        CrumbCase{"uiFirstLineOfANameIsNotKept",
                  [] { return crumbOf("ui", {}, "Rosalind\nOkafor"); },
                  [](const auto& c) {
                      ASSERT_TRUE(c);
                      EXPECT_FALSE(c->message.has_value());
                  }},
        CrumbCase{"navigationLocationKeptAsItsTemplate",
                  [] { return crumbOf("navigation", {}, "/cases/42?tab=photos"); },
                  [](const auto& c) {
                      ASSERT_TRUE(c);
                      EXPECT_EQ(c->message, "/cases/:caseId");
                  }},
        CrumbCase{"navigationByType",
                  [] {
                      Breadcrumb b = crumbOf("router", ValueMap{{"from", "/a/B1"}, {"secret", "s"}});
                      b.type = "navigation";
                      return b;
                  },
                  [](const auto& c) {
                      ASSERT_TRUE(c);
                      EXPECT_EQ(c->data->size(), 1u);
                  }},
        CrumbCase{"httpRebuilt",
                  [] {
                      return crumbOf("http", ValueMap{{"method", "GET"},
                                                      {"status_code", 404},
                                                      {"url", "https://api.example.com/users?email=jane@example.com"},
                                                      {"reason", "Not Found"},
                                                      {"request_body_size", 12}});
                  },
                  [](const auto& c) {
                      ASSERT_TRUE(c);
                      EXPECT_EQ(c->data->size(), 3u);
                      EXPECT_EQ(*c->data->find("method")->string(), "GET");
                      EXPECT_EQ(c->data->find("status_code")->integer(), 404);
                      EXPECT_EQ(*c->data->find("url")->string(), "https://api.example.com/users");
                  }},
        CrumbCase{"httpUrlOfAnotherHost",
                  [] { return crumbOf("http", ValueMap{{"url", "https://cdn.drokafor.com/c/Zq8x"}}); },
                  [](const auto& c) {
                      ASSERT_TRUE(c);
                      EXPECT_EQ(*c->data->find("url")->string(), "https://<host>/<unmatched>");
                  }},
        CrumbCase{"uiMessageOnlyScrubbed",
                  [] { return crumbOf("ui", {}, "tapped https://storage.googleapis.com/a?s=1\nline two"); },
                  [](const auto& c) {
                      ASSERT_TRUE(c);
                      EXPECT_EQ(c->message, "tapped <redacted-gcs>");
                  }},
        CrumbCase{"otherMessageFullyScrubbed", [] { return crumbOf("auth", {}, "purge failed for jane@example.com"); },
                  [](const auto& c) {
                      ASSERT_TRUE(c);
                      EXPECT_EQ(c->message, "purge failed for <redacted-email>");
                  }},
        CrumbCase{"dataKeysAllowListed",
                  [] {
                      return crumbOf("ui.error", ValueMap{{"type", "SocketException"},
                                                          {"status", 500},
                                                          {"patientName", "Jane Doe"},
                                                          {"vexoType", "badResponse"},
                                                          {"list", ValueList{1}},
                                                          {"note", "x"}});
                  },
                  [](const auto& c) {
                      ASSERT_TRUE(c);
                      ASSERT_TRUE(c->data);
                      EXPECT_EQ(c->data->size(), 3u);
                      EXPECT_FALSE(c->data->contains("patientName"));
                      EXPECT_FALSE(c->data->contains("list"));
                  }},
        CrumbCase{"emptyDataBecomesNone", [] { return crumbOf("ui", ValueMap{{"unknown", 1}}, "m"); },
                  [](const auto& c) {
                      ASSERT_TRUE(c);
                      EXPECT_FALSE(c->data.has_value());
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BeforeBreadcrumbHook, NothingGivesNothing) {
    Hint h;
    EXPECT_FALSE(scrubbing::scrubBeforeBreadcrumb(std::nullopt, h));
}
