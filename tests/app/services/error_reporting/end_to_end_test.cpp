// One event dirty in every field where text can appear, sent through the
// real client to an ingest on loopback: none of the dirt may arrive.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "app/services/error_reporting/sentry_service.h"
#include "platform/sentry/sentry.h"
#include "tests/app/services/error_reporting/service_fixture.h"
#include "tests/app/services/error_reporting/test_failures.h"
#include "tests/app/services/error_reporting/test_routes.h"

using namespace platform;
using namespace platform::sentry;
using namespace error_reporting_test;

namespace {

const std::string kEmail = "jane.doe@example.com";
const std::string kPhone = "+1 (555) 010-9999";
const std::string kName = "Jane Doe";
const std::string kStorage = "https://storage.googleapis.com/quorvane-photos/p/12.jpg?X-Goog-Signature=deadbeefcafe";
const std::string kJson = "{\"patientName\":\"Jane Doe\",\"chartNote\":\"allergic to penicillin\"}";
const std::string kReset = "https://app.quorvane.example/reset-password/Zq8xTOKENv3?token=Zq8xTOKENv3#step2";
const std::string kResetRoute = "/reset-password/Zq8xTOKENv3";
const std::string kHome = "/home/jane.doe/Documents/chart.cpp";
// Shapes that passed an earlier review: a handle and a short link in a path,
// a chart line, a phone number at the end of a sentence and one with an
// extension, digits straight after letters or "_", dates of birth, an
// address without a top-level domain, a link to another host and a token.
const std::string kHandleRoute = "/profile/rosalindokafor";
const std::string kShortLink = "https://app.quorvane.example/c/Rk7pQw";
const std::string kChart = "Chart of Rosalind Okafor, DOB 01/15/1980, MRN 4471923";
const std::string kSentenceEndPhone = "503-555-0142.";
const std::string kExtensionPhone = "5035550142x12";
const std::string kUnderscoreDigits = "rokafor_5035550142";
const std::string kMrn = "MRN80417263955";
const std::string kDob = "01/15/1980";
const std::string kIsoDob = "Okafor1980-01-15";
const std::string kLocalEmail = "r.okafor@brightsmile";
const std::string kOtherHost = "https://files.drokafor-clinic.example/s/Tq3v?sig=1";
const std::string kJwt = "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJyb2thZm9yIn0.c2lnbmF0dXJl";

// Everything at once, and each piece on its own.
const std::string kAll = "Failed for " + kName + " <" + kEmail + "> " + kPhone + " at " + kStorage + " body " + kJson +
                         " link " + kReset + " file " + kHome;

const std::vector<std::string> kForbidden = {
    "jane",          "doe",          "example.com", "(555)",      "010-9999",   "x-goog-signature", "deadbeefcafe",
    "quorvane-photos", "patientname", "penicillin", "zq8xtokenv3", "/home/jane", "documents",        "hunter2",
    "secret-token",  "rosalind",     "okafor",      "rk7pqw",     "555-0142",   "5550142",          "80417263955",
    "4471923",       "01/15/1980",   "1980-01-15",  "brightsmile", "tq3v",      "eyjhbgci",         "c2lnbmf0dxjl"};

std::vector<std::string> dirt() {
    return {kAll,          kEmail,           kPhone,  kName, kStorage,  kJson,       kReset,    kResetRoute,
            kHome,         kHandleRoute,     kShortLink, kChart, kSentenceEndPhone, kExtensionPhone,
            kUnderscoreDigits, kMrn,         kDob,    kIsoDob, kLocalEmail, kOtherHost, kJwt};
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The API host keeps its name; everything else of the dirt must be gone.
void expectClean(const std::string& body) {
    std::string b = lower(body);
    const std::string apiHost = kTestApiHost;
    for (std::size_t at; (at = b.find(apiHost)) != std::string::npos;) b.replace(at, apiHost.size(), "<api>");
    for (const auto& f : kForbidden) EXPECT_EQ(b.find(f), std::string::npos) << "found \"" << f << "\" in " << body;
}

ValueMap dirtyMap() {
    ValueMap m;
    int i = 0;
    for (const auto& d : dirt()) m.set("k" + std::to_string(i++), d);
    m.set(kName, kEmail);
    for (const char* key : {"state", "from", "to", "screen", "type", "status", "url", "method", "duration_ms",
                            "instanceId", "http.request.method", "thread.name", "frames.total", "app_start_type"})
        m.set(key, kAll);
    m.set("nested", ValueMap{{"email", kEmail}});
    m.set("list", ValueList{kPhone, kName});
    return m;
}

StackFrame dirtyFrame(const std::string& d) {
    StackFrame f;
    f.fileName = d;
    f.absPath = kHome;
    f.function = d;
    f.module = d;
    f.package = d;
    f.platform = d;
    f.instructionAddr = d;
    f.symbolAddr = d;
    f.imageAddr = d;
    f.preContext = {d};
    f.contextLine = d;
    f.postContext = {d};
    f.vars = dirtyMap();
    return f;
}

SentryException dirtyException(const std::string& d, std::exception_ptr throwable) {
    SentryException x;
    x.type = d;
    x.value = d;
    x.module = d;
    x.throwable = throwable;
    StackTrace t;
    for (const auto& each : dirt()) t.frames.push_back(dirtyFrame(each));
    StackFrame homeOnly;
    homeOnly.absPath = kHome;
    homeOnly.function = "quorvane::Chart::open(std::string const&)";
    t.frames.push_back(homeOnly);
    t.registers = dirtyMap();
    t.lang = d;
    x.stackTrace = t;
    Mechanism m;
    m.type = d;
    m.description = d;
    m.helpLink = d;
    m.source = d;
    m.meta = dirtyMap();
    m.data = dirtyMap();
    x.mechanism = m;
    return x;
}

Breadcrumb dirtyCrumb(const std::string& category, const std::string& d) {
    Breadcrumb b;
    b.message = d;
    b.category = category;
    b.type = d;
    b.level = Level::warning;
    b.data = dirtyMap();
    return b;
}

Contexts dirtyContexts(const std::string& d) {
    Contexts c;
    c.device = DeviceContext{d, d, d, d, 1, 2, false};
    c.os = OsContext{d, d, d, d, d, d};
    c.app = AppContext{d, d, d, d, std::nullopt, true};
    c.runtimes.push_back(RuntimeContext{d, d, d});
    TraceContext t;
    t.traceId = "abcdef0123456789abcdef0123456789";
    t.spanId = "abcdef0123456789";
    t.parentSpanId = d;
    t.op = d;
    t.description = d;
    t.status = d;
    t.origin = d;
    t.data = dirtyMap();
    c.trace = t;
    c.feedback = FeedbackContext{d, d, d, d, d};
    c.other.set(d, dirtyMap());
    return c;
}

SentryEvent dirtyEvent() {
    SentryEvent e;
    e.eventId = kEmail;
    e.level = Level::error;
    e.fingerprint = dirt();
    e.sdk = SdkInfo{kAll, kEmail, dirt(), {SdkPackage{kName, kPhone}}};
    DebugMeta meta;
    for (const auto& d : dirt()) {
        DebugImage image;
        image.type = d;
        image.codeFile = d;
        image.debugFile = kHome;
        image.debugId = d;
        image.codeId = d;
        image.imageAddr = d;
        image.arch = d;
        meta.images.push_back(image);
    }
    e.debugMeta = meta;
    e.platform = kEmail;
    e.release = kPhone;
    e.dist = kName;
    e.environment = kStorage;
    e.type = kJson;
    e.message = Message{kChart, MessageTemplate("chart export failed: %s"), dirt()};
    e.transaction = kReset;
    e.throwable = std::make_exception_ptr(std::runtime_error(kAll));
    for (const auto& d : dirt()) e.exceptions.push_back(dirtyException(d, std::make_exception_ptr(std::runtime_error(d))));
    e.exceptions.push_back(dirtyException(kAll, badResponse(500, nlohmann::ordered_json::parse(kJson))));
    for (const auto& d : dirt()) e.tags.emplace_back(d, d);
    for (const char* key : {"screen", "auth_failure", "auth_failure_reason", "patient_name"})
        for (const auto& d : dirt()) e.tags.emplace_back(key, d);
    for (const char* category : {"navigation", "app.lifecycle", "ui.lifecycle", "ui", "http", "auth"})
        for (const auto& d : dirt()) e.breadcrumbs.push_back(dirtyCrumb(category, d));
    User u;
    u.id = kEmail;
    u.username = kName;
    u.email = kEmail;
    u.ipAddress = kPhone;
    u.name = kName;
    u.data = dirtyMap();
    e.user = u;
    e.contexts = dirtyContexts(kAll);
    e.serverName = kName;
    e.logger = kEmail;
    e.culprit = kHome;
    e.extra = dirtyMap();
    e.modules = {{kHome, kName}};
    e.request = Request{kStorage, "POST", kReset, kJson, kEmail, {{"Authorization", "Bearer secret-token"}}};
    return e;
}

}  // namespace

TEST(EndToEnd, NothingOfADirtyEventArrives) {
    ServiceFixture fx;
    fx.service().setUser(kEmail);
    Sentry::configureScope([](Scope& s) {
        s.setTag("screen", kAll);
        s.setTag(kName, kEmail);
        s.setExtra("body", kJson);
        s.contexts.other.set("chart", kAll);
        s.transaction = kReset;
    });
    for (const char* category : {"navigation", "app.lifecycle", "ui.lifecycle", "ui", "ui.error", "http",
                                 "performance", "auth", "print", "console"})
        for (const auto& d : dirt()) Sentry::addBreadcrumb(dirtyCrumb(category, d));
    SentryNavigatorObserver observer(&quorvane::SentryService::argumentFreeRouteSettings, false);
    observer.didPush(RouteSettings{kReset, std::nullopt, dirtyMap()}, RouteSettings{kHome, std::nullopt, dirtyMap()});
    observer.didPush(RouteSettings{"profile", kHandleRoute, dirtyMap()}, RouteSettings{kShortLink, std::nullopt, {}});
    observer.didPush(RouteSettings{kName, "/profile/:handle", dirtyMap()}, RouteSettings{kChart, kJwt, {}});
    for (const auto& d : dirt()) fx.service().captureUIEvent(d);

    Hint hint;
    hint.set("name", kName);
    hint.attachments.push_back(Attachment{kHome, "application/json", kJson});
    std::string id = Sentry::captureEvent(dirtyEvent(), hint);
    ASSERT_FALSE(id.empty());
    fx.deliver();

    auto received = fx.ingest.received();
    ASSERT_EQ(received.size(), 1u);
    expectClean(received[0].body);
    // Something useful still arrives.
    const auto& e = received[0].items[0].payload;
    EXPECT_EQ(e["level"], "error");
    EXPECT_EQ(e["message"]["formatted"], "chart export failed: %s");
    EXPECT_FALSE(e["message"].contains("params"));
    EXPECT_GE(e["exception"]["values"].size(), dirt().size());
    EXPECT_EQ(e["exception"]["values"].back()["value"], "badResponse (status: 500)");
    EXPECT_EQ(e["transaction"], "/reset-password/:correspondenceId");
    // Navigation names the router's patterns, and nothing else.
    std::vector<std::string> places;
    for (const auto& c : e["breadcrumbs"]["values"])
        if (c["category"] == "navigation" && c.contains("data"))
            for (const char* key : {"from", "to"})
                if (c["data"].contains(key)) places.push_back(c["data"][key]);
    EXPECT_NE(std::find(places.begin(), places.end(), "/profile/:handle"), places.end());
    EXPECT_NE(std::find(places.begin(), places.end(), "/reset-password/:correspondenceId"), places.end());
    for (const auto& p : places)
        EXPECT_TRUE(p == "<unmatched>" || p.rfind("/profile/", 0) == 0 || p.rfind("/reset-password/", 0) == 0 ||
                    p == "/")
            << p;
    bool sawFrameName = false;
    for (const auto& f : e["exception"]["values"][0]["stacktrace"]["frames"])
        if (f.value("function", "") == "quorvane::Chart::open" && f.value("filename", "") == "chart.cpp") sawFrameName = true;
    EXPECT_TRUE(sawFrameName);
}

TEST(EndToEnd, NothingOfADirtyTransactionArrives) {
    ServiceFixture fx;
    fx.sampleEveryTransaction();
    Sentry::configureScope([](Scope& s) {
        User u;
        u.id = kEmail;
        s.setUser(u);
        s.setTag("screen", kAll);
        s.contexts = dirtyContexts(kAll);
    });
    for (const auto& d : dirt()) Sentry::addBreadcrumb(dirtyCrumb("navigation", d));
    Transaction t = Sentry::startTransaction(kReset, kEmail, kName);
    for (const auto& d : dirt()) {
        SpanHandle s = t.startChild(d, d);
        for (const auto& [k, v] : dirtyMap()) s.setData(k, v);
        s.setTag("screen", d);
        s.setTag(d, d);
        s.setStatus(d);
        s.finish();
    }
    for (const auto& [k, v] : dirtyMap()) t.setData(k, v);
    t.setTag("screen", kAll);
    t.finish(kPhone);
    fx.deliver();
    auto received = fx.ingest.received();
    ASSERT_EQ(received.size(), 1u);
    expectClean(received[0].body);
    EXPECT_EQ(received[0].items[0].payload["transaction"], "/reset-password/:correspondenceId");
}

// A message made at run time, with or without a template, and the session
// purge's report: only the developer's words arrive.
TEST(EndToEnd, MessagesArriveAsTheirTemplateOnly) {
    ServiceFixture fx;
    Sentry::captureMessage(Message{kChart, std::nullopt, {}}, Level::error);
    Sentry::captureMessage(Message{kChart, MessageTemplate("chart of %s failed"), {kName, kDob}}, Level::error);
    Sentry::captureMessage(
        Message{std::nullopt, *MessageTemplate::withIdentifier("session purge step failed: ", "photo_disk_cache"), {}},
        Level::warning);
    fx.deliver();
    auto events = fx.ingest.payloads("event");
    ASSERT_EQ(events.size(), 3u);
    for (const auto& r : fx.ingest.received()) expectClean(r.body);
    EXPECT_EQ(events[0]["message"]["formatted"], "<redacted-text>");
    EXPECT_EQ(events[1]["message"]["formatted"], "chart of %s failed");
    EXPECT_EQ(events[2]["message"]["formatted"], "session purge step failed: photo_disk_cache");
    EXPECT_EQ(events[2]["level"], "warning");
}

// Links in spans and breadcrumbs keep the API host and the reporting host
// only, and their paths only as declared patterns.
TEST(EndToEnd, LinksKeepOnlyKnownHostsAndPatterns) {
    ServiceFixture fx;
    fx.sampleEveryTransaction();
    Breadcrumb http;
    http.category = "http";
    http.data = ValueMap{{"url", kOtherHost}, {"method", "GET"}};
    Sentry::addBreadcrumb(http);
    Transaction t = Sentry::startTransaction(kHandleRoute, "ui.load");
    for (const std::string& d : {std::string("GET ") + kOtherHost, "GET " + kShortLink,
                                 std::string("GET https://api.example.com/cases/4471923"), "PUT " + kStorage})
        t.startChild("http.client", d).finish();
    t.finish();
    fx.deliver();
    auto received = fx.ingest.received();
    ASSERT_EQ(received.size(), 1u);
    expectClean(received[0].body);
    const auto& tx = received[0].items[0].payload;
    EXPECT_EQ(tx["transaction"], "/profile/:handle");
    std::vector<std::string> spans;
    for (const auto& s : tx["spans"]) spans.push_back(s.value("description", ""));
    EXPECT_EQ(spans, (std::vector<std::string>{"GET https://<host>/<unmatched>", "GET https://<host>/<unmatched>",
                                               "GET https://api.example.com/cases/:caseId", "PUT <redacted-gcs>"}));
}
