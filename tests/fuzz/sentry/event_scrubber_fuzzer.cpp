// Fuzzes the privacy hooks with a planted secret. Every input carries known
// personal strings (names, e-mail addresses, phone numbers, record numbers,
// dates of birth, paths with a user name, signed storage links, tokens, and
// the same as one word) in fields it picks at random, among random text; a
// one-word name that reads like any code arrives as the server's error code. The hooks rebuild the event,
// the transaction and the stored breadcrumbs, and the envelope that would be
// sent must hold none of those strings, nor any 6-character piece of one.
// The oracle knows what was planted, not how the scrubbers look for it.
//
// The seeds hold the same shapes with other values (sharing no 6-character
// piece with a plant), and the run must not learn
// the planted strings from the oracle's comparisons (-use_cmp=0
// -use_memmem=0). Mutations can still spell a piece in the input's own
// random text; such a piece is not counted against the hooks.
//
// Run longer by hand:
//   <build>/tests/fuzz/sentry/project/sentry_scrubber_fuzzer -use_cmp=0 -use_memmem=0 -max_total_time=600 <dir>
#include <fuzzer/FuzzedDataProvider.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/services/auth/store/auth_failure_signal.h"
#include "app/services/error_reporting/route_template.h"
#include "app/services/error_reporting/sanitized_transport_failure.h"
#include "app/services/error_reporting/sentry_scrubbing.h"
#include "app/services/error_reporting/sentry_service.h"
#include "platform/http/vexo_exception.h"
#include "platform/sentry/envelope.h"
#include "platform/sentry/sentry.h"

using namespace platform::sentry;
using quorvane::SentryService;
namespace scrubbing = quorvane::scrubbing;

namespace {

// What may be planted, and the personal part of it that must not arrive.
// Every plant holds a character that is no hex digit, so no plant can pass
// for an id of the client.
struct Plant {
    std::string text;
    std::vector<std::string> secrets;
};

const std::vector<Plant>& plants() {
    static const std::vector<Plant> p{
        {"Rosalind Okafor", {"Rosalind Okafor"}},
        {"Chart of Rosalind Okafor, DOB 01/15/1980, MRN 4471923", {"Rosalind Okafor", "01/15/1980", "4471923"}},
        {"rosalind.okafor@brightsmile-dental.com", {"rosalind.okafor", "brightsmile"}},
        {"r.okafor@brightsmile", {"r.okafor@brightsmile"}},
        {"+1 (503) 555-0142", {"(503) 555-0142"}},
        {"call 503-555-0142.", {"503-555-0142"}},
        {"503.555.0142 x12", {"503.555.0142"}},
        {"5035550142x12", {"5035550142"}},
        {"rokafor_5035550142", {"5035550142"}},
        {"MRN80417263955", {"80417263955"}},
        {"DOB 1980-07-29", {"1980-07-29"}},
        {"Okafor1980-07-29", {"1980-07-29"}},
        {"/home/rokafor/Documents/xray-notes.txt", {"home/rokafor"}},
        {"C:\\Users\\rokafor\\Desktop\\chart.cpp", {"\\Users\\rokafor"}},
        {"https://storage.googleapis.com/quorvane-photos/patients/rokafor/xray-0142.jpg?X-Goog-Signature=9f3ac1d7e2b44c1e",
         {"patients/rokafor", "9f3ac1d7e2b44c1e"}},
        {"https://files.drokafor-clinic.example/s/Tq3vWz?sig=Zk81", {"drokafor", "Tq3vWz"}},
        // The header and the claim's name are the same in every such token;
        // the member's name and the signature are what is personal.
        {"eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJyb2thZm9yIn0.c2lnbmF0dXJlLXNlY3JldA",
         {"Jyb2thZm9yIn0", "c2lnbmF0dXJlLXNlY3JldA"}},
        {"/profile/rosalindokafor", {"rosalindokafor"}},
        {"/@rosalind-okafor", {"rosalind-okafor"}},
        // One word, in any field.
        {"555-0142", {"555-0142"}},
        {"15Jan1980", {"15jan1980"}},
        {"01.15.80", {"01.15.80"}},
        {"MRN:447192", {"447192"}},
        {"chart-88213", {"88213"}},
        {"Okafor-tooth-14-MOD", {"okafor-tooth"}},
    };
    return p;
}

// One word that no pattern can tell from a code, planted where the server's
// words arrive: its error code.
const std::vector<Plant>& codePlants() {
    static const std::vector<Plant> p{
        {"Jose.Nunez", {"jose.nunez"}},     {"RosalindOkafor", {"rosalindokafor"}},
        {"jane_doe", {"jane_doe"}},         {"drjanesmith", {"drjanesmith"}},
        {"1428-Elm-St-Apt-4B", {"1428-elm"}}, {"555-0142", {"555-0142"}},
    };
    return p;
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Every 6-character piece of every secret, lower-cased; a shorter secret is
// its own piece.
const std::vector<std::string>& pieces() {
    static const std::vector<std::string> out = [] {
        std::vector<std::string> v;
        std::vector<Plant> all = plants();
        all.insert(all.end(), codePlants().begin(), codePlants().end());
        for (const auto& p : all)
            for (const auto& s : p.secrets) {
                std::string l = lower(s);
                if (l.size() <= 6) v.push_back(l);
                for (std::size_t i = 0; i + 6 <= l.size(); ++i) v.push_back(l.substr(i, 6));
            }
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
        return v;
    }();
    return out;
}

bool isHex(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isxdigit(c); });
}

bool isUuid(const std::string& s) {
    if (s.size() != 36) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? s[i] != '-' : !std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
    }
    return true;
}

// Ids and addresses of the client, in shapes no plant can have: their random
// hex digits may match a piece by chance.
bool isClientId(const std::string& key, const std::string& value) {
    static const std::vector<std::string> idKeys{"event_id", "trace_id", "span_id", "parent_span_id",
                                                 "debug_id", "code_id",  "image_addr"};
    if (std::find(idKeys.begin(), idKeys.end(), key) == idKeys.end()) return false;
    if (value.rfind("0x", 0) == 0) return isHex(value.substr(2));
    return isHex(value) || isUuid(value);
}

[[noreturn]] void fail(const std::string& piece, const std::string& where, const std::string& envelope) {
    std::fprintf(stderr, "planted piece \"%s\" arrived in %s:\n%s\n", piece.c_str(), where.c_str(), envelope.c_str());
    std::abort();
}

// The input's own random text, lower-cased, one draw a line (seen spelling
// "nd.oka" in ".382.nd.okaxt.").
std::string& randomTextOfInput() {
    static std::string text;
    return text;
}

void checkText(const std::string& text, const std::string& where, const std::string& envelope) {
    std::string l = lower(text);
    for (const auto& p : pieces())
        if (l.find(p) != std::string::npos && randomTextOfInput().find(p) == std::string::npos)
            fail(p, where, envelope);
}

// Every key and text of the envelope's JSON lines. Numbers are left out: the
// input's numbers are random and no plant is a number.
void walk(const nlohmann::json& j, const std::string& key, const std::string& envelope) {
    if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        if (!isClientId(key, s)) checkText(s, key, envelope);
    } else if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            checkText(it.key(), "a key", envelope);
            walk(it.value(), it.key(), envelope);
        }
    } else if (j.is_array()) {
        for (const auto& e : j) walk(e, key, envelope);
    }
}

void checkEnvelope(const std::string& eventId, const std::string& type, const std::string& payload) {
    // The send time is fixed so that the clock cannot read as a piece.
    Envelope env = makeEnvelope(eventId, type, payload, Sentry::sdk(), platform::WallTime{});
    std::istringstream lines(env.body);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        walk(nlohmann::json::parse(line), "", env.body);
    }
}

struct Source {
    FuzzedDataProvider& p;
    std::string random() {
        std::string r = p.ConsumeRandomLengthString(120);
        randomTextOfInput() += lower(r) + '\n';
        return r;
    }
    // Random text, often with a plant inside.
    std::string text() {
        if (!p.ConsumeBool()) return random();
        const auto& all = plants();
        const Plant& plant = all[p.ConsumeIntegralInRange<std::size_t>(0, all.size() - 1)];
        switch (p.ConsumeIntegralInRange(0, 2)) {
            case 0: return plant.text;
            case 1: return random() + plant.text;
            default: return random() + plant.text + random();
        }
    }
    // A server's error code: often one of the one-word plants.
    std::string code() {
        if (!p.ConsumeBool()) return text();
        const auto& all = codePlants();
        return all[p.ConsumeIntegralInRange<std::size_t>(0, all.size() - 1)].text;
    }
    std::optional<std::string> maybe() {
        if (!p.ConsumeBool()) return std::nullopt;
        return text();
    }
    std::string pick(const std::vector<std::string>& choices) {
        if (p.ConsumeBool()) return text();
        return choices[p.ConsumeIntegralInRange<std::size_t>(0, choices.size() - 1)];
    }
    // Small numbers only: a six-digit number could match a piece by chance.
    std::int64_t number() { return p.ConsumeIntegralInRange<std::int64_t>(-9999, 99999); }
    Value value() {
        switch (p.ConsumeIntegralInRange(0, 4)) {
            case 0: return text();
            case 1: return number();
            case 2: return p.ConsumeBool();
            case 3: return static_cast<double>(number()) / 4.0;
            default: return ValueList{Value(text())};
        }
    }
    ValueMap map(const std::vector<std::string>& keys) {
        ValueMap m;
        int n = p.ConsumeIntegralInRange(0, 6);
        for (int i = 0; i < n; ++i) m.set(pick(keys), value());
        return m;
    }
};

const std::vector<std::string> kCrumbKeys{"state", "from", "to", "screen", "type", "status", "url", "method",
                                          "status_code", "duration_ms", "email"};
const std::vector<std::string> kSpanKeys{"frames.total", "thread.name", "http.request.method", "file.size",
                                         "app_start_type", "from-cache", "user.email"};
const std::vector<std::string> kCategories{"navigation", "app.lifecycle", "ui.lifecycle", "ui", "http", "auth", "print"};
const std::vector<std::string> kTagKeys{"screen", "auth_failure", "auth_failure_reason", "patient_id"};
const std::vector<std::string> kRoutes{"/", "/cases/:caseId", "/profile/:handle", "/@:handle", "/help/faq"};

// The developer's words: chosen from the code, never from the input.
MessageTemplate messageTemplate(Source& s) {
    switch (s.p.ConsumeIntegralInRange(0, 2)) {
        case 0: return MessageTemplate("chart export failed: %s");
        case 1: return MessageTemplate::withIdentifier("session purge step failed: ", s.random())
                    .value_or(MessageTemplate("session purge step failed"));
        default: return MessageTemplate("upload failed");
    }
}

std::exception_ptr throwable(Source& s) {
    switch (s.p.ConsumeIntegralInRange(0, 4)) {
        case 0: return std::make_exception_ptr(std::runtime_error(s.text()));
        case 1: return std::make_exception_ptr(quorvane::AuthFailureSignal(s.text(), s.text(), s.number()));
        case 2:
            return std::make_exception_ptr(
                quorvane::SanitizedTransportFailure(s.text(), static_cast<int>(s.number()), s.code()));
        case 3: {
            platform::Response r;
            r.statusCode = static_cast<int>(s.number());
            r.data = platform::ResponseData::fromJson(nlohmann::ordered_json{{"error", s.code()}, {"message", s.text()}});
            return std::make_exception_ptr(platform::VexoException::badResponse(platform::RequestOptions(), r));
        }
        default: return nullptr;
    }
}

Breadcrumb crumb(Source& s) {
    Breadcrumb b;
    b.message = s.maybe();
    b.category = s.pick(kCategories);
    b.type = s.maybe();
    b.level = Level::info;
    if (s.p.ConsumeBool()) b.data = s.map(kCrumbKeys);
    return b;
}

StackFrame frame(Source& s) {
    StackFrame f;
    f.fileName = s.maybe();
    f.absPath = s.maybe();
    f.function = s.maybe();
    f.module = s.maybe();
    f.package = s.maybe();
    f.platform = s.maybe();
    f.lineNo = s.number();
    return f;
}

Contexts contexts(Source& s) {
    Contexts c;
    c.device = DeviceContext{s.maybe(), s.maybe(), s.maybe(), s.maybe(), 1, 2, false};
    c.os = OsContext{s.maybe(), s.maybe(), s.maybe(), s.maybe(), s.maybe(), s.maybe()};
    c.app = AppContext{s.maybe(), s.maybe(), s.maybe(), s.maybe(), std::nullopt, true};
    c.runtimes.push_back(RuntimeContext{s.maybe(), s.maybe(), s.maybe()});
    TraceContext t;
    t.traceId = s.p.ConsumeBool() ? std::string("abcdef0123456789abcdef0123456789") : s.text();
    t.spanId = s.p.ConsumeBool() ? std::string("abcdef0123456789") : s.text();
    t.parentSpanId = s.maybe();
    t.op = s.maybe();
    t.description = s.maybe();
    t.status = s.maybe();
    t.data = s.map(kSpanKeys);
    c.trace = t;
    return c;
}

SentryEvent event(Source& s, const std::vector<Breadcrumb>& stored) {
    SentryEvent e;
    e.eventId = s.text();
    e.level = Level::error;
    for (int i = s.p.ConsumeIntegralInRange(0, 3); i > 0; --i) e.fingerprint.push_back(s.text());
    e.sdk = SdkInfo{s.text(), s.text(), {s.text()}, {}};
    DebugMeta meta;
    meta.images.push_back(
        DebugImage{s.text(), s.maybe(), s.maybe(), s.maybe(), s.maybe(), s.maybe(), s.number(), s.maybe()});
    e.debugMeta = meta;
    e.platform = s.maybe();
    e.release = s.maybe();
    e.dist = s.maybe();
    e.environment = s.maybe();
    e.type = s.maybe();
    if (s.p.ConsumeBool())
        e.message = Message{s.maybe(), messageTemplate(s), {s.text()}};
    else
        e.message = Message{s.maybe(), std::nullopt, {}};
    e.transaction = s.maybe();
    e.throwable = throwable(s);
    for (int i = s.p.ConsumeIntegralInRange(0, 3); i > 0; --i) {
        SentryException x;
        x.type = s.maybe();
        x.value = s.maybe();
        x.module = s.maybe();
        x.throwable = throwable(s);
        StackTrace t;
        for (int k = s.p.ConsumeIntegralInRange(0, 4); k > 0; --k) t.frames.push_back(frame(s));
        x.stackTrace = t;
        Mechanism m;
        m.type = s.text();
        m.description = s.maybe();
        x.mechanism = m;
        e.exceptions.push_back(std::move(x));
    }
    for (int i = s.p.ConsumeIntegralInRange(0, 4); i > 0; --i) e.tags.emplace_back(s.pick(kTagKeys), s.text());
    e.breadcrumbs = stored;
    for (int i = s.p.ConsumeIntegralInRange(0, 4); i > 0; --i) e.breadcrumbs.push_back(crumb(s));
    User u;
    u.id = s.p.ConsumeBool() ? std::string("2f1e9c1a-8f7b-4c4e-9a55-0d1c2b3a4f5e") : s.text();
    u.email = s.maybe();
    u.name = s.maybe();
    e.user = u;
    e.contexts = contexts(s);
    e.serverName = s.maybe();
    e.culprit = s.maybe();
    e.extra.set(s.text(), s.text());
    e.request = Request{s.maybe(), s.maybe(), s.maybe(), s.maybe(), s.maybe(), {{"Authorization", s.text()}}};
    return e;
}

SentryTransaction transaction(Source& s, const std::vector<Breadcrumb>& stored) {
    SentryTransaction t;
    t.eventId = s.text();
    t.transaction = s.maybe();
    t.transactionSource = s.maybe();
    t.contexts = contexts(s);
    t.message = Message{s.maybe(), std::nullopt, {}};
    for (int i = s.p.ConsumeIntegralInRange(0, 3); i > 0; --i) {
        Span span;
        span.traceId = s.text();
        span.spanId = s.text();
        span.parentSpanId = s.maybe();
        span.op = s.maybe();
        span.description = s.p.ConsumeBool() ? std::optional<std::string>("GET " + s.text()) : s.maybe();
        span.status = s.maybe();
        span.data = s.map(kSpanKeys);
        span.tags.emplace_back(s.pick(kTagKeys), s.text());
        t.spans.push_back(std::move(span));
    }
    t.breadcrumbs = stored;
    for (int i = s.p.ConsumeIntegralInRange(0, 3); i > 0; --i) t.breadcrumbs.push_back(crumb(s));
    t.tags.emplace_back(s.pick(kTagKeys), s.text());
    User u;
    u.id = s.text();
    t.user = u;
    return t;
}

const bool kConfigured = [] {
    quorvane::addRoutePatterns(kRoutes);
    quorvane::setApiHost("api.quorvane.com");
    quorvane::setErrorReportingHost("o1.ingest.sentry.io");
    return true;
}();

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)kConfigured;
    FuzzedDataProvider provider(data, size);
    Source s{provider};
    randomTextOfInput().clear();

    // Breadcrumbs are scrubbed when recorded and travel with the next event.
    Hint hint;
    std::vector<Breadcrumb> stored;
    for (int i = s.p.ConsumeIntegralInRange(0, 4); i > 0; --i)
        if (auto kept = scrubbing::scrubBeforeBreadcrumb(crumb(s), hint)) stored.push_back(std::move(*kept));

    hint.set("name", s.text());
    hint.attachments.push_back(Attachment{s.text(), "text/plain", s.text()});
    if (auto kept = scrubbing::scrubBeforeSend(event(s, stored), hint)) {
        if (!hint.empty()) std::abort();
        checkEnvelope(kept->eventId, "event", eventToJson(*kept));
    }

    if (auto kept = scrubbing::scrubBeforeSendTransaction(transaction(s, stored), hint))
        checkEnvelope(kept->eventId, "transaction", transactionToJson(*kept));
    return 0;
}
