// Fuzzes the event rebuild: arbitrary text in every field of an event, a
// transaction and a breadcrumb. No input may crash the scrubbers, and no
// e-mail address or phone-like number may survive in any text of the
// serialised event or transaction.
//
// Run longer by hand:  <build>/tests/fuzz/sentry/project/sentry_scrubber_fuzzer -max_total_time=600 <dir>
#define PCRE2_CODE_UNIT_WIDTH 8
#include <fuzzer/FuzzedDataProvider.h>
#include <nlohmann/json.hpp>
#include <pcre2.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/services/error_reporting/auth_failure_signal.h"
#include "app/services/error_reporting/sanitized_transport_failure.h"
#include "app/services/error_reporting/sentry_service.h"
#include "platform/http/vexo_exception.h"
#include "platform/sentry/envelope.h"

using namespace platform::sentry;
using quorvane::SentryService;

namespace {

// The detectors, compiled here on their own so that a fault in the
// service's pattern wrapper cannot hide itself.
constexpr const char* kSpaces = R"(\s\x{a0}\x{1680}\x{2000}-\x{200a}\x{2028}\x{2029}\x{202f}\x{205f}\x{3000}\x{feff})";

pcre2_code* compile(const std::string& pattern) {
    int err = 0;
    PCRE2_SIZE off = 0;
    pcre2_code* c = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.c_str()), pattern.size(),
                                  PCRE2_UTF | PCRE2_MATCH_INVALID_UTF, &err, &off, nullptr);
    if (!c) std::abort();
    return c;
}

bool found(pcre2_code* code, const std::string& s) {
    pcre2_match_data* md = pcre2_match_data_create_from_pattern(code, nullptr);
    int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(s.data()), s.size(), 0, 0, md, nullptr);
    pcre2_match_data_free(md);
    return rc >= 0;
}

pcre2_code* emailDetector() {
    static pcre2_code* c = compile(R"([A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,})");
    return c;
}

pcre2_code* phoneDetector() {
    static pcre2_code* c =
        compile(std::string(R"((?<![\w.])\+?\(?\d[\d)") + kSpaces + R"(().-]{7,}\d(?![\w.]))");
    return c;
}

void check(const std::string& text, const char* where) {
    if (found(emailDetector(), text) || found(phoneDetector(), text)) {
        std::fprintf(stderr, "detectable text survived in %s: %s\n", where, text.c_str());
        std::abort();
    }
}

void walk(const nlohmann::ordered_json& j, const char* where) {
    if (j.is_string()) {
        check(j.get<std::string>(), where);
    } else if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            check(it.key(), where);
            walk(it.value(), where);
        }
    } else if (j.is_array()) {
        for (const auto& e : j) walk(e, where);
    }
}

struct Source {
    FuzzedDataProvider& p;
    std::string text() { return p.ConsumeRandomLengthString(300); }
    std::optional<std::string> maybe() {
        if (!p.ConsumeBool()) return std::nullopt;
        return text();
    }
    std::string pick(const std::vector<std::string>& choices) {
        if (p.ConsumeBool()) return text();
        return choices[p.ConsumeIntegralInRange<std::size_t>(0, choices.size() - 1)];
    }
    Value value() {
        switch (p.ConsumeIntegralInRange(0, 4)) {
            case 0: return text();
            case 1: return p.ConsumeIntegral<std::int64_t>();
            case 2: return p.ConsumeBool();
            case 3: return p.ConsumeFloatingPoint<double>();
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
const std::vector<std::string> kCategories{"navigation", "app.lifecycle", "ui.lifecycle", "ui", "http", "print"};
const std::vector<std::string> kTagKeys{"screen", "auth_failure", "auth_failure_reason", "patient_id"};

std::exception_ptr throwable(Source& s) {
    switch (s.p.ConsumeIntegralInRange(0, 4)) {
        case 0: return std::make_exception_ptr(std::runtime_error(s.text()));
        case 1:
            return std::make_exception_ptr(
                quorvane::AuthFailureSignal(s.text(), s.text(), s.p.ConsumeIntegral<int>()));
        case 2:
            return std::make_exception_ptr(
                quorvane::SanitizedTransportFailure(s.text(), s.p.ConsumeIntegral<int>(), s.maybe()));
        case 3: {
            platform::Response r;
            r.statusCode = s.p.ConsumeIntegral<int>();
            r.data = platform::ResponseData::fromJson(nlohmann::ordered_json{{"error", s.text()}, {"message", s.text()}});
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
    f.lineNo = s.p.ConsumeIntegral<std::int64_t>();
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

SentryEvent event(Source& s) {
    SentryEvent e;
    e.eventId = s.text();
    e.level = Level::error;
    for (int i = s.p.ConsumeIntegralInRange(0, 3); i > 0; --i) e.fingerprint.push_back(s.text());
    e.sdk = SdkInfo{s.text(), s.text(), {}, {}};
    DebugMeta meta;
    meta.images.push_back(DebugImage{s.text(), s.maybe(), s.maybe(), s.maybe(), s.maybe(), s.maybe(), 1, s.maybe()});
    e.debugMeta = meta;
    e.platform = s.maybe();
    e.release = s.maybe();
    e.dist = s.maybe();
    e.environment = s.maybe();
    e.type = s.maybe();
    e.message = Message{s.maybe(), s.maybe(), {s.text()}};
    e.transaction = s.maybe();
    e.throwable = throwable(s);
    for (int i = s.p.ConsumeIntegralInRange(0, 3); i > 0; --i) {
        SentryException x;
        x.type = s.maybe();
        x.value = s.maybe();
        x.throwable = throwable(s);
        StackTrace t;
        for (int k = s.p.ConsumeIntegralInRange(0, 4); k > 0; --k) t.frames.push_back(frame(s));
        x.stackTrace = t;
        Mechanism m;
        m.type = s.text();
        x.mechanism = m;
        e.exceptions.push_back(std::move(x));
    }
    for (int i = s.p.ConsumeIntegralInRange(0, 4); i > 0; --i) e.tags.emplace_back(s.pick(kTagKeys), s.text());
    for (int i = s.p.ConsumeIntegralInRange(0, 4); i > 0; --i) e.breadcrumbs.push_back(crumb(s));
    User u;
    u.id = s.p.ConsumeBool() ? std::string("2f1e9c1a-8f7b-4c4e-9a55-0d1c2b3a4f5e") : s.text();
    u.email = s.maybe();
    e.user = u;
    e.contexts = contexts(s);
    return e;
}

SentryTransaction transaction(Source& s) {
    SentryTransaction t;
    t.eventId = s.text();
    t.transaction = s.maybe();
    t.transactionSource = s.maybe();
    t.contexts = contexts(s);
    for (int i = s.p.ConsumeIntegralInRange(0, 3); i > 0; --i) {
        Span span;
        span.traceId = s.text();
        span.spanId = s.text();
        span.parentSpanId = s.maybe();
        span.op = s.maybe();
        span.description = s.maybe();
        span.status = s.maybe();
        span.data = s.map(kSpanKeys);
        span.tags.emplace_back(s.pick(kTagKeys), s.text());
        t.spans.push_back(std::move(span));
    }
    for (int i = s.p.ConsumeIntegralInRange(0, 3); i > 0; --i) t.breadcrumbs.push_back(crumb(s));
    t.tags.emplace_back(s.pick(kTagKeys), s.text());
    return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider provider(data, size);
    Source s{provider};

    std::string text = s.text();
    check(SentryService::scrubMessage(text), "scrubMessage");
    if (auto span = SentryService::_safeSpanText(text)) check(*span, "_safeSpanText");
    if (auto route = SentryService::_safeRouteText(text)) check(*route, "_safeRouteText");

    SentryEvent safe = SentryService::_safeEvent(event(s));
    walk(nlohmann::ordered_json::parse(eventToJson(safe)), "event");

    Hint hint;
    if (auto kept = SentryService::_scrubBeforeSend(event(s), hint))
        walk(nlohmann::ordered_json::parse(eventToJson(*kept)), "before-send");

    SentryTransaction t = SentryService::_safeTransaction(transaction(s));
    walk(nlohmann::ordered_json::parse(transactionToJson(t)), "transaction");

    // Stored breadcrumbs keep more; they must only not crash.
    (void)SentryService::_scrubBeforeBreadcrumb(crumb(s), hint);
    return 0;
}
