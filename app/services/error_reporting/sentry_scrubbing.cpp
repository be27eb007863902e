// What may leave the device: every event, transaction and breadcrumb is
// rebuilt from allow-listed fields. Free text is scrubbed and cut short; a
// field that could carry a person's or a patient's data in free form is sent
// only in a form that cannot (a token, a route template, a developer's
// template, a symbol name); whatever fails its check is left out, and a hook
// that fails in any way drops the whole item.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>

#include "app/services/auth/store/auth_failure_signal.h"
#include "app/services/error_reporting/http_failure.h"
#include "app/utils/regex.h"
#include "app/services/error_reporting/route_template.h"
#include "app/services/error_reporting/sanitized_transport_failure.h"
#include "app/services/error_reporting/sentry_patterns.h"
#include "app/services/error_reporting/sentry_scrubbing.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/services/error_reporting/text_bounds.h"
#include "platform/async/best_effort.h"
#include "platform/async/errors.h"
#include "platform/sentry/sentry.h"

namespace quorvane {

namespace sentry = platform::sentry;
namespace tb = text_bounds;

namespace {

const sentry_patterns::Patterns& P() { return sentry_patterns::get(); }

// Longer text is refused outright: scanning it could run into the engine's
// limits, and cutting it first could cut an address in half.
constexpr std::size_t kMaxInput = 64 * 1024;
constexpr std::size_t kMaxText = 200;
const std::string kRedactedText = "<redacted-text>";
const std::string kUnknownCode = "<code>";

// The detectors of personal data in text, in the order they are applied, with
// what each match becomes.
struct Detector {
    Regex sentry_patterns::Patterns::*pattern;
    const char* replacement;
};
const Detector kDetectors[] = {
    {&sentry_patterns::Patterns::email, "<redacted-email>"},
    {&sentry_patterns::Patterns::localEmail, "<redacted-email>"},
    {&sentry_patterns::Patterns::handle, "<redacted-handle>"},
    {&sentry_patterns::Patterns::jwt, "<redacted-token>"},
    {&sentry_patterns::Patterns::phone, "<redacted-phone>"},
    {&sentry_patterns::Patterns::toothName, "<redacted-text>"},
    {&sentry_patterns::Patterns::monthDate, "<redacted-date>"},
    {&sentry_patterns::Patterns::date, "<redacted-date>"},
    {&sentry_patterns::Patterns::shortDate, "<redacted-date>"},
    {&sentry_patterns::Patterns::labelledNumber, "<redacted-number>"},
    {&sentry_patterns::Patterns::localPhone, "<redacted-phone>"},
    {&sentry_patterns::Patterns::digitRun, "<redacted-number>"},
    {&sentry_patterns::Patterns::opaqueRun, "<redacted-token>"},
};

bool detectable(const std::string& t) {
    for (const auto& d : kDetectors)
        if ((P().*d.pattern).found(t)) return true;
    return false;
}

std::string redactDetected(std::string t) {
    for (const auto& d : kDetectors) t = (P().*d.pattern).replaceAll(t, d.replacement);
    return t;
}

// Replaces what the detectors find until nothing is left. Cutting and
// removing query runs can join or cut digits into a new match, so the check
// repeats.
std::string guardText(std::string t, std::size_t limit) {
    for (int round = 0; round < 8; ++round) {
        bool changed = false;
        if (detectable(t)) {
            t = redactDetected(std::move(t));
            changed = true;
        }
        std::string cut = tb::cutUtf16(t, limit);
        if (cut.size() != t.size()) {
            t = std::move(cut);
            changed = true;
        }
        if (!changed) return t;
    }
    return kRedactedText;
}

// Scrubbing removes a query run with the words glued to it and keeps only a
// text's first line: one word left of a longer text may be the end of a
// name, and one word is what the send checks let through, so it is not kept.
std::optional<std::string> unlessLoneRemnant(std::string_view original, std::string scrubbed) {
    if (!tb::containsBlank(scrubbed) && tb::containsBlank(tb::trim(validUtf8(original)))) return std::nullopt;
    return scrubbed;
}

bool contains(const std::vector<std::string>& list, const std::string& s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

bool isHex(const std::string& s, std::size_t n) {
    if (s.size() != n) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

// Ids of the client have one exact shape; the detectors are not asked, since
// random hex digits often run seven in a row.
std::optional<std::string> hexId(const std::optional<std::string>& s, std::size_t n) {
    if (!s || !isHex(*s, n)) return std::nullopt;
    return s;
}

bool isHttpMethod(std::string_view w) {
    if (w.empty() || w.size() > 10) return false;
    for (char c : w)
        if (c < 'A' || c > 'Z') return false;
    return true;
}

std::vector<std::string> splitWords(const std::string& t) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : t) {
        if (c == ' ' || c == '\t') {
            if (!cur.empty()) out.push_back(std::move(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) out.push_back(std::move(cur));
    return out;
}

// Demangled C++ names reduced to their qualified name: no parameter lists,
// template arguments or clone suffixes, so no room for free text.
std::optional<std::string> symbolOf(std::string_view text) {
    std::string s(text);
    const std::string anon = "(anonymous namespace)";
    for (std::size_t p; (p = s.find(anon)) != std::string::npos;) s.replace(p, anon.size(), "{anonymous}");
    auto identChar = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    };
    std::string out;
    int paren = 0, angle = 0, bracket = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (paren > 0) {
            if (c == '(') ++paren;
            if (c == ')') --paren;
            continue;
        }
        if (bracket > 0) {
            if (c == '[') ++bracket;
            if (c == ']') --bracket;
            continue;
        }
        if (angle > 0) {
            if (c == '<') ++angle;
            if (c == '>' && --angle == 0) out += "<>";
            continue;
        }
        if (s.compare(i, 8, "operator") == 0 && (i == 0 || !identChar(s[i - 1])) &&
            (i + 8 == s.size() || !identChar(s[i + 8]))) {
            out += "operator";
            std::size_t j = i + 8;
            while (j < s.size() && s[j] == ' ') ++j;
            if (s.compare(j, 2, "()") == 0) j += 2;
            while (j < s.size() && s[j] != '(') ++j;
            i = j - 1;
            continue;
        }
        if (c == '(') {
            paren = 1;
        } else if (c == '[') {
            bracket = 1;
        } else if (c == '<') {
            angle = 1;
        } else {
            out += c;
        }
    }
    out = tb::trim(out);
    for (bool again = true; again;) {
        again = false;
        for (std::string_view q : {" const", " volatile", " noexcept", "&&", "&", " "}) {
            if (out.size() >= q.size() && out.compare(out.size() - q.size(), q.size(), q) == 0) {
                out.erase(out.size() - q.size());
                again = true;
            }
        }
    }
    if (!P().symbol.found(out) || detectable(out)) return std::nullopt;
    return out;
}

// A text that is a token as it stands. One that scrubbing would change held
// something a detector found, and what is left of it is not sent either.
std::optional<std::string> untouchedToken(const std::string& text) {
    std::string t = validUtf8(text);
    if (SentryService::scrubMessage(t) != t) return std::nullopt;
    return scrubbing::safeDiagnosticToken(t);
}

std::optional<std::string> crumbText(const std::optional<std::string>& message) {
    if (!message) return std::nullopt;
    return untouchedToken(*message);
}

// A machine code or a type name that no detector objects to.
std::optional<std::string> undetected(const std::optional<std::string>& text) {
    if (!text || detectable(*text)) return std::nullopt;
    return text;
}

std::optional<sentry::SdkInfo> safeSdk(const std::optional<sentry::SdkInfo>& sdk) {
    sentry::SdkInfo out = sentry::Sentry::sdk();
    if (sdk) {
        auto name = scrubbing::safeDiagnosticToken(sdk->name);
        auto version = scrubbing::safeDiagnosticToken(sdk->version);
        if (name && version) {
            out.name = *name;
            out.version = *version;
        }
    }
    out.integrations.clear();
    out.packages.clear();
    return out;
}

// Build ids and addresses of loaded images, in the shapes the client writes.
std::optional<std::string> debugIdOf(const std::optional<std::string>& s) {
    if (!s) return std::nullopt;
    if (s->size() == 36 && P().uuid.found(*s)) return s;
    return hexId(s, 32);
}

std::optional<std::string> codeIdOf(const std::optional<std::string>& s) {
    if (!s) return std::nullopt;
    for (std::size_t n : {40, 32, 16})
        if (auto ok = hexId(s, n)) return ok;
    return std::nullopt;
}

std::optional<std::string> addressOf(const std::optional<std::string>& s) {
    if (!s || s->size() < 3 || s->size() > 18 || s->compare(0, 2, "0x") != 0) return std::nullopt;
    if (!isHex(s->substr(2), s->size() - 2)) return std::nullopt;
    return s;
}

std::string safeEventId(const std::string& id) {
    if (auto ok = hexId(id, 32)) return *ok;
    return sentry::Sentry::newId(32);
}

sentry::Span safeSpan(const sentry::Span& span) {
    sentry::Span out;
    out.traceId = hexId(span.traceId, 32).value_or(sentry::Sentry::newId(32));
    out.spanId = hexId(span.spanId, 16).value_or(sentry::Sentry::newId(16));
    out.parentSpanId = hexId(span.parentSpanId, 16);
    out.op = scrubbing::safeDiagnosticToken(span.op);
    out.description = scrubbing::safeSpanText(span.description);
    out.status = scrubbing::safeDiagnosticToken(span.status);
    out.origin = scrubbing::safeDiagnosticToken(span.origin);
    out.startTimestamp = span.startTimestamp;
    out.timestamp = span.timestamp;
    out.data = scrubbing::safeSpanData(span.data).value_or(sentry::ValueMap());
    out.tags = scrubbing::safeTags(span.tags).value_or(sentry::StringMap());
    return out;
}

}  // namespace

// -- allow-lists ----------------------------------------------------------------

const std::vector<std::string>& SentryService::keptCrumbCategories() {
    static const std::vector<std::string> v{"navigation", "app.lifecycle", "ui.lifecycle"};
    return v;
}

const std::vector<std::string>& SentryService::keptCrumbDataKeys() {
    static const std::vector<std::string> v{"state", "from", "to", "screen"};
    return v;
}

// Keys of the breadcrumbs this system records; stored crumbs keep no other.
const std::vector<std::string>& SentryService::storedCrumbDataKeys() {
    static const std::vector<std::string> v{"state",  "from",   "to",          "screen",     "type",
                                            "vexoType", "status", "duration_ms", "instanceId", "method",
                                            "status_code", "url", "usersCount", "relationshipsLoaded"};
    return v;
}

const std::vector<std::string>& SentryService::spanDataKeys() {
    static const std::vector<std::string> v{"frames.total",
                                            "frames.slow",
                                            "frames.frozen",
                                            "frames.delay",
                                            "blocked_main_thread",
                                            "thread.id",
                                            "thread.name",
                                            "app_start_type",
                                            "http.request.method",
                                            "http.response.status_code",
                                            "http.response_content_length",
                                            "file.size",
                                            "from-cache"};
    return v;
}

// The tags this system sets.
const std::vector<std::string>& SentryService::tagKeys() {
    static const std::vector<std::string> v{"auth_failure", "auth_failure_reason", "screen"};
    return v;
}

// Counts and durations of case creation: fixed words, never text or ids.
const std::vector<std::pair<std::string, std::vector<std::string>>>& SentryService::transactionTagValues() {
    static const std::vector<std::pair<std::string, std::vector<std::string>>> v{
        {"entry", {"general", "space"}},
        {"outcome", {"created", "abandoned", "some_failed", "all_uploaded"}},
        {"platform", {"native"}}};
    return v;
}

const std::vector<std::pair<std::string, std::string>>& SentryService::measurementUnits() {
    static const std::vector<std::pair<std::string, std::string>> v{
        {"case_create.taps", "none"},          {"case_create.typing_steps", "none"},
        {"case_create.sheets", "none"},        {"case_create.photos", "none"},
        {"case_create.duration", "millisecond"}, {"case_create.time_to_submit", "millisecond"},
        {"case_create.upload_photos", "none"}, {"case_create.upload_failed", "none"},
        {"case_create.upload_duration", "millisecond"}};
    return v;
}

// -- text scrubbers -----------------------------------------------------------------

std::string SentryService::scrub(std::string_view text) {
    std::string t = validUtf8(text);
    if (t.size() > kMaxInput) return kRedactedText;
    try {
        t = sentry_patterns::gcsUrl()->replaceAll(t, "<redacted-gcs>");
        t = P().base64Jpeg.replaceAll(t, "<redacted-base64>");
        t = P().assessmentResponse.replaceAll(t, [](std::string_view subject, const Regex::Match& m) {
            return std::string(m.group(subject, 1)) + "<redacted-assessment-response>";
        });
        return t;
    } catch (const RegexLimitError&) {
        return kRedactedText;
    }
}

std::string scrubbing::stripQuery(std::string_view text) {
    std::string t = validUtf8(text);
    if (t.size() > kMaxInput) return kRedactedText;
    try {
        return P().queryString.replaceAll(t, "");
    } catch (const RegexLimitError&) {
        return kRedactedText;
    }
}

std::string SentryService::scrubMessage(std::string_view text) {
    std::string t = validUtf8(text);
    if (t.size() > kMaxInput) return kRedactedText;
    try {
        t = scrub(t);
        t = P().jsonObject.replaceAll(t, "<redacted-json>");
        t = P().jsonArray.replaceAll(t, "<redacted-json>");
        // Links and paths as their templates, then whatever the detectors find.
        t = P().url.replaceAll(t, [](std::string_view subject, const Regex::Match& m) {
            return urlTemplateOf(subject.substr(m.begin, m.end - m.begin)).value_or(kUnmatchedRoute);
        });
        t = P().path.replaceAll(t, [](std::string_view subject, const Regex::Match& m) {
            return routeTemplateOf(subject.substr(m.begin, m.end - m.begin)).value_or(kUnmatchedRoute);
        });
        t = redactDetected(std::move(t));
        t = scrubbing::stripQuery(t);
        t = tb::trim(tb::firstLine(t));
        auto sep = t.rfind(": ");
        if (sep != std::string::npos) {
            std::string tail = tb::trim(std::string_view(t).substr(sep + 2));
            if (tb::utf16Length(tail) > 120 || tb::wordCount(tail) > 12) t = t.substr(0, sep + 2) + kRedactedText;
        }
        return guardText(tb::cutUtf16(t, kMaxText), kMaxText);
    } catch (const RegexLimitError&) {
        return kRedactedText;
    }
}

std::optional<std::string> scrubbing::boundedLine(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::string t = tb::trim(tb::firstLine(validUtf8(*text)));
    if (t.empty()) return std::nullopt;
    return tb::cutUtf16(t, kMaxText);
}

namespace {

// A token in the rule's alphabet in which no detector finds anything. A token
// that holds a redaction was scrubbed when it was recorded: what is left
// around it is not sent either.
std::optional<std::string> plainToken(const std::optional<std::string>& text) {
    if (!text || text->size() > kMaxInput) return std::nullopt;
    try {
        std::string t = validUtf8(*text);
        if (!P().diagnosticToken.found(t) || detectable(t) || t.find("<redacted-") != std::string::npos)
            return std::nullopt;
        return t;
    } catch (const RegexLimitError&) {
        return std::nullopt;
    }
}

bool isRouteTemplate(const std::string& t) { return !t.empty() && t[0] == '/' && knownRoutePattern(t) == t; }

bool isUrl(const std::string& t) { return t.rfind("http://", 0) == 0 || t.rfind("https://", 0) == 0; }

bool hasPathSeparator(const std::string& t) { return t.find_first_of("/\\") != std::string::npos; }

}  // namespace

// Paths are tokens of the alphabet too: one passes only when it already is a
// route template, since a concrete path holds ids, tokens and home folders.
std::optional<std::string> scrubbing::safeDiagnosticToken(const std::optional<std::string>& text) {
    auto t = plainToken(text);
    if (!t || (hasPathSeparator(*t) && !isRouteTemplate(*t))) return std::nullopt;
    return t;
}

std::optional<std::string> scrubbing::safeSpanText(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    try {
        std::string t = SentryService::scrub(*text);
        t = P().urlQuery.replaceAll(
            t, [](std::string_view subject, const Regex::Match& m) { return std::string(m.group(subject, 1)); });
        t = scrubbing::stripQuery(t);
        auto line = scrubbing::boundedLine(t);
        if (!line) return std::nullopt;
        // One token (a path or URL as its template), or an HTTP method and one.
        std::vector<std::string> words = splitWords(*line);
        std::string out;
        auto location = [](const std::string& word) -> std::optional<std::string> {
            if (word == "<redacted-gcs>") return word;
            if (isUrl(word)) return urlTemplateOf(word);
            if (word[0] == '/') return routeTemplateOf(word);
            auto token = plainToken(word);
            if (!token || hasPathSeparator(*token)) return std::nullopt;
            return token;
        };
        if (words.size() == 1) {
            auto w = location(words[0]);
            if (!w) return std::nullopt;
            out = *w;
        } else if (words.size() == 2 && isHttpMethod(words[0])) {
            auto w = location(words[1]);
            if (!w) return std::nullopt;
            out = words[0] + " " + *w;
        } else {
            return std::nullopt;
        }
        if (detectable(out)) return std::nullopt;
        return out;
    } catch (const RegexLimitError&) {
        return std::nullopt;
    }
}

std::optional<std::string> scrubbing::safeFunctionName(const std::optional<std::string>& text) {
    if (!text || text->size() > kMaxInput) return std::nullopt;
    try {
        std::string t = validUtf8(*text);
        if (!P().functionName.found(t)) return std::nullopt;
        return symbolOf(t);
    } catch (const RegexLimitError&) {
        return std::nullopt;
    }
}

std::optional<std::string> scrubbing::safeTypeName(const std::optional<std::string>& text) {
    auto line = scrubbing::boundedLine(text);
    if (!line) return std::nullopt;
    try {
        auto sym = symbolOf(*line);
        // The application's own types read as their bare names.
        if (sym && sym->rfind("quorvane::", 0) == 0) sym = sym->substr(10);
        return sym;
    } catch (const RegexLimitError&) {
        return std::nullopt;
    }
}

std::optional<std::string> scrubbing::safeBodyKey(const std::string& key) {
    const auto& keys = scrubbing::sentBodyKeys();
    if (!std::binary_search(keys.begin(), keys.end(), key)) return std::nullopt;
    return key;
}

std::optional<std::string> scrubbing::safeSourceFile(const std::optional<std::string>& text) {
    if (!text || text->size() > kMaxInput) return std::nullopt;
    try {
        std::string t = validUtf8(*text);
        std::replace(t.begin(), t.end(), '\\', '/');
        auto slash = t.rfind('/');
        if (slash != std::string::npos) t = t.substr(slash + 1);
        if (!P().sourceFile.found(t) || detectable(t)) return std::nullopt;
        return t;
    } catch (const RegexLimitError&) {
        return std::nullopt;
    }
}

// The last segment of a path, kept only when it reads as the name of a
// program or a shared object ("quorvane", "libapp.so", "libc.so.6"): the last
// segment of a link is often the token the link carries.
std::optional<std::string> scrubbing::safeBaseName(const std::optional<std::string>& path) {
    if (!path || path->size() > kMaxInput) return std::nullopt;
    std::string t = validUtf8(*path);
    std::replace(t.begin(), t.end(), '\\', '/');
    auto slash = t.rfind('/');
    if (slash != std::string::npos) t = t.substr(slash + 1);
    try {
        if (!P().fileName.found(t) || detectable(t)) return std::nullopt;
    } catch (const RegexLimitError&) {
        return std::nullopt;
    }
    return t;
}

// A location or request path as its known pattern ("<unmatched>" when it is
// an instance of none); any other name only when it is a plain token, such as
// the name of a class.
std::optional<std::string> scrubbing::safeRouteText(const std::optional<std::string>& text) {
    if (!text || text->size() > kMaxInput) return std::nullopt;
    std::string t = validUtf8(*text);
    if (!t.empty() && (t[0] == '/' || isUrl(t))) return routeTemplateOf(t);
    return scrubbing::safeDiagnosticToken(t.substr(0, t.find_first_of("?#")));
}

// Where a navigation went: a known pattern, or "<unmatched>".
std::optional<std::string> scrubbing::safeRouteTemplate(const std::optional<std::string>& text) {
    if (!text || text->size() > kMaxInput) return std::nullopt;
    std::string t = validUtf8(*text);
    if (!t.empty() && (t[0] == '/' || isUrl(t))) return routeTemplateOf(t);
    return std::string(kUnmatchedRoute);
}

// -- event rebuild ---------------------------------------------------------------------

namespace {
// Only a real HTTP status is reported; any other number could be anything.
std::optional<int> httpStatus(std::optional<int> status) {
    if (status && *status >= 100 && *status <= 599) return status;
    return std::nullopt;
}
}  // namespace

std::optional<std::string> scrubbing::safeExceptionValue(const std::exception_ptr& error) {
    if (!error) return std::nullopt;
    if (auto http = httpFailureOf(error)) {
        std::string v = kindName(http->kind);
        if (auto code = scrubbing::reportedErrorCode(scrubbing::machineErrorCodeOf(http->body))) v += " code=" + *code;
        return v;
    }
    if (const auto* f = platform::errorAs<SanitizedTransportFailure>(error)) {
        auto code = scrubbing::reportedErrorCode(f->code());
        const bool known = code && *code != kUnknownCode;
        std::string text = SanitizedTransportFailure(undetected(f->type()).value_or("unknown"), httpStatus(f->status()),
                                                     known ? code : std::nullopt)
                               .toString();
        if (code && !known) text.insert(text.size() - 1, " code=" + *code);
        return text;
    }
    if (const auto* s = platform::errorAs<AuthFailureSignal>(error)) {
        auto kind = scrubbing::safeDiagnosticToken(s->kindName());
        auto reason = scrubbing::safeDiagnosticToken(s->reasonName());
        if (!kind || !reason) return std::string("AuthFailure");
        return AuthFailureSignal::textOf(*kind, *reason, httpStatus(s->status()));
    }
    // Any other kind has no safe description.
    return std::nullopt;
}

sentry::SentryException scrubbing::safeException(const sentry::SentryException& exception,
                                                      const std::exception_ptr& eventError) {
    std::optional<int> status;
    auto own = httpFailureOf(exception.throwable);
    auto ofEvent = httpFailureOf(eventError);
    if (own && own->hasResponse)
        status = httpStatus(own->status);
    else if (ofEvent && ofEvent->hasResponse)
        status = httpStatus(ofEvent->status);

    const std::exception_ptr& source = exception.throwable ? exception.throwable : eventError;
    std::string value = scrubbing::safeExceptionValue(source).value_or("");
    if (status) {
        std::string digits = std::to_string(*status);
        if (value.empty())
            value = "(status: " + digits + ")";
        else if (value.find(digits) == std::string::npos)
            value += " (status: " + digits + ")";
    }
    sentry::SentryException out;
    out.type = scrubbing::safeTypeName(exception.type).value_or("Exception");
    if (!value.empty()) out.value = value;
    out.stackTrace = scrubbing::safeStackTrace(exception.stackTrace);
    out.mechanism = scrubbing::safeMechanism(exception.mechanism);
    return out;
}

std::optional<sentry::Mechanism> scrubbing::safeMechanism(const std::optional<sentry::Mechanism>& mechanism) {
    if (!mechanism) return std::nullopt;
    sentry::Mechanism out;
    out.type = scrubbing::safeDiagnosticToken(scrubbing::boundedLine(mechanism->type)).value_or("generic");
    out.handled = mechanism->handled;
    out.isExceptionGroup = mechanism->isExceptionGroup;
    out.exceptionId = mechanism->exceptionId;
    out.parentId = mechanism->parentId;
    return out;
}

std::optional<sentry::StackTrace> scrubbing::safeStackTrace(const std::optional<sentry::StackTrace>& trace) {
    if (!trace) return std::nullopt;
    // Frames run from the oldest call to the failing one: keep the 200 nearest
    // the failure.
    constexpr std::size_t kMaxFrames = 200;
    const auto& frames = trace->frames;
    std::size_t first = frames.size() > kMaxFrames ? frames.size() - kMaxFrames : 0;
    sentry::StackTrace out;
    for (std::size_t i = first; i < frames.size(); ++i) out.frames.push_back(scrubbing::safeStackFrame(frames[i]));
    if (out.frames.empty()) return std::nullopt;
    out.snapshot = trace->snapshot;
    return out;
}

sentry::StackFrame scrubbing::safeStackFrame(const sentry::StackFrame& frame) {
    sentry::StackFrame out;
    out.fileName = scrubbing::safeSourceFile(frame.fileName ? frame.fileName : frame.absPath);
    out.function = scrubbing::safeFunctionName(frame.function);
    out.module = scrubbing::safeBaseName(frame.module);
    out.package = scrubbing::safeBaseName(frame.package);
    out.platform = scrubbing::safeDiagnosticToken(frame.platform);
    out.lineNo = frame.lineNo;
    out.colNo = frame.colNo;
    out.inApp = frame.inApp;
    out.native = frame.native;
    return out;
}

std::optional<sentry::DebugMeta> scrubbing::safeDebugMeta(const std::optional<sentry::DebugMeta>& meta) {
    if (!meta) return std::nullopt;
    sentry::DebugMeta out;
    for (const auto& image : meta->images) {
        sentry::DebugImage d;
        d.type = scrubbing::safeDiagnosticToken(image.type).value_or("elf");
        d.codeFile = scrubbing::safeBaseName(image.codeFile);
        d.debugFile = scrubbing::safeBaseName(image.debugFile);
        d.debugId = debugIdOf(image.debugId);
        d.codeId = codeIdOf(image.codeId);
        d.imageAddr = addressOf(image.imageAddr);
        d.imageSize = image.imageSize;
        d.arch = scrubbing::safeDiagnosticToken(image.arch);
        out.images.push_back(std::move(d));
    }
    if (out.images.empty()) return std::nullopt;
    return out;
}

std::optional<sentry::Message> scrubbing::safeMessage(const std::optional<sentry::Message>& message) {
    if (!message) return std::nullopt;
    sentry::Message out;
    // The developer's template travels, as the code wrote it; what was
    // filled into it does not, and neither does a text made at run time.
    if (message->templateText) {
        std::string t = validUtf8(message->templateText->text());
        if (tb::hasLineBreak(t) || tb::utf16Length(t) > kMaxText || detectable(t))
            out.formatted = kRedactedText;
        else
            out.formatted = t;
    } else if (message->formatted) {
        out.formatted = kRedactedText;
    } else {
        return std::nullopt;
    }
    return out;
}

std::vector<std::string> scrubbing::safeFingerprint(const std::vector<std::string>& fingerprint) {
    std::vector<std::string> out;
    for (const auto& f : fingerprint) {
        if (f == "{{ default }}") {
            out.push_back(f);
        } else if (auto t = scrubbing::safeDiagnosticToken(f)) {
            out.push_back(*t);
        }
    }
    return out;
}

std::optional<sentry::StringMap> scrubbing::safeTags(const sentry::StringMap& tags) {
    if (tags.empty()) return std::nullopt;
    sentry::StringMap out;
    for (const auto& [key, value] : tags) {
        if (!contains(SentryService::tagKeys(), key)) continue;
        if (!scrubbing::safeDiagnosticToken(key)) continue;
        if (P().phiKey.found(validUtf8(key))) continue;
        if (auto v = untouchedToken(value)) sentry::setEntry(out, key, *v);
    }
    if (out.empty()) return std::nullopt;
    return out;
}

std::optional<sentry::User> scrubbing::safeUser(const std::optional<sentry::User>& user) {
    if (!user || !user->id) return std::nullopt;
    std::string id = validUtf8(*user->id);
    // The shape is exact; of the detectors only the phone number is asked,
    // since random hex digits often run five or seven in a row.
    if (!P().uuid.found(id) || P().phone.found(id)) return std::nullopt;
    sentry::User out;
    out.id = id;
    return out;
}

std::optional<sentry::TraceContext> scrubbing::scrubTraceContext(
    const std::optional<sentry::TraceContext>& trace) {
    if (!trace) return std::nullopt;
    auto traceId = hexId(trace->traceId, 32);
    auto spanId = hexId(trace->spanId, 16);
    if (!traceId || !spanId) return std::nullopt;
    sentry::TraceContext out;
    out.traceId = *traceId;
    out.spanId = *spanId;
    out.parentSpanId = hexId(trace->parentSpanId, 16);
    out.op = scrubbing::safeDiagnosticToken(trace->op);
    out.description = scrubbing::safeSpanText(trace->description);
    out.status = scrubbing::safeDiagnosticToken(trace->status);
    out.origin = scrubbing::safeDiagnosticToken(trace->origin);
    out.sampled = trace->sampled;
    if (trace->data) out.data = scrubbing::safeSpanData(*trace->data);
    return out;
}

sentry::Contexts scrubbing::safeContexts(const sentry::Contexts& contexts) {
    sentry::Contexts out;
    if (contexts.device) {
        sentry::DeviceContext d;
        d.family = scrubbing::safeDiagnosticToken(contexts.device->family);
        d.model = scrubbing::safeDiagnosticToken(contexts.device->model);
        d.arch = scrubbing::safeDiagnosticToken(contexts.device->arch);
        d.memorySize = contexts.device->memorySize;
        d.processorCount = contexts.device->processorCount;
        d.simulator = contexts.device->simulator;
        out.device = d;
    }
    if (contexts.os) {
        sentry::OsContext o;
        o.name = scrubbing::safeDiagnosticToken(contexts.os->name);
        o.version = scrubbing::safeDiagnosticToken(contexts.os->version);
        out.os = o;
    }
    if (contexts.app) {
        sentry::AppContext a;
        a.appName = scrubbing::safeDiagnosticToken(contexts.app->appName);
        a.appVersion = scrubbing::safeDiagnosticToken(contexts.app->appVersion);
        a.appBuild = scrubbing::safeDiagnosticToken(contexts.app->appBuild);
        a.appIdentifier = scrubbing::safeDiagnosticToken(contexts.app->appIdentifier);
        a.startTime = contexts.app->startTime;
        a.inForeground = contexts.app->inForeground;
        out.app = a;
    }
    for (const auto& r : contexts.runtimes) {
        sentry::RuntimeContext rt;
        rt.name = scrubbing::safeDiagnosticToken(r.name);
        rt.version = scrubbing::safeDiagnosticToken(r.version);
        if (rt.name || rt.version) out.runtimes.push_back(rt);
    }
    out.trace = scrubbing::scrubTraceContext(contexts.trace);
    return out;
}

std::optional<sentry::ValueMap> scrubbing::safeSpanData(const sentry::ValueMap& data) {
    if (data.empty()) return std::nullopt;
    sentry::ValueMap out;
    for (const auto& [key, value] : data) {
        if (!contains(SentryService::spanDataKeys(), key)) continue;
        if (value.isNumber() || value.isBool()) {
            out.set(key, value);
        } else if (const std::string* s = value.string()) {
            if (auto t = scrubbing::safeDiagnosticToken(*s)) out.set(key, *t);
        }
    }
    if (out.empty()) return std::nullopt;
    return out;
}

std::optional<sentry::ValueMap> scrubbing::allowlistedCrumbData(const std::optional<sentry::ValueMap>& data) {
    if (!data) return std::nullopt;
    sentry::ValueMap out;
    for (const std::string& key : SentryService::keptCrumbDataKeys()) {
        const sentry::Value* v = data->find(key);
        if (!v || !v->string()) continue;
        std::string t = tb::trim(tb::firstLine(scrubbing::stripQuery(SentryService::scrub(*v->string()))));
        if (t.empty()) continue;
        t = tb::cutUtf16(t, kMaxText);
        // Locations travel as route templates, states and screens as tokens.
        std::optional<std::string> safe = (key == "from" || key == "to") ? scrubbing::safeRouteTemplate(t) : scrubbing::safeDiagnosticToken(t);
        if (safe) out.set(key, *safe);
    }
    if (out.empty()) return std::nullopt;
    return out;
}

std::optional<std::vector<sentry::Breadcrumb>> scrubbing::safeCrumbs(const std::vector<Breadcrumb>& crumbs) {
    std::vector<Breadcrumb> out;
    for (const auto& c : crumbs) {
        if (!c.category || !contains(SentryService::keptCrumbCategories(), *c.category)) continue;
        Breadcrumb b;
        b.message = crumbText(c.message);
        b.category = c.category;
        b.type = scrubbing::safeDiagnosticToken(c.type);
        b.timestamp = c.timestamp;
        b.level = c.level;
        b.data = scrubbing::allowlistedCrumbData(c.data);
        out.push_back(std::move(b));
    }
    if (out.empty()) return std::nullopt;
    return out;
}

SentryService::Event scrubbing::safeEvent(const Event& event) {
    Event out;
    out.eventId = safeEventId(event.eventId);
    out.timestamp = event.timestamp;
    out.level = event.level;
    out.fingerprint = scrubbing::safeFingerprint(event.fingerprint);
    out.sdk = safeSdk(event.sdk);
    out.debugMeta = scrubbing::safeDebugMeta(event.debugMeta);
    out.platform = scrubbing::safeDiagnosticToken(event.platform);
    out.release = scrubbing::safeDiagnosticToken(event.release);
    out.dist = scrubbing::safeDiagnosticToken(event.dist);
    out.environment = scrubbing::safeDiagnosticToken(event.environment);
    out.type = scrubbing::safeDiagnosticToken(event.type);
    out.message = scrubbing::safeMessage(event.message);
    out.transaction = scrubbing::safeRouteText(event.transaction);
    for (const auto& x : event.exceptions) out.exceptions.push_back(scrubbing::safeException(x, event.throwable));
    out.tags = scrubbing::safeTags(event.tags).value_or(sentry::StringMap());
    out.breadcrumbs = scrubbing::safeCrumbs(event.breadcrumbs).value_or(std::vector<Breadcrumb>());
    out.user = scrubbing::safeUser(event.user);
    out.contexts = scrubbing::safeContexts(event.contexts);
    return out;
}

SentryService::Transaction scrubbing::safeTransaction(const Transaction& t) {
    Transaction out;
    out.eventId = safeEventId(t.eventId);
    out.timestamp = t.timestamp;
    out.startTimestamp = t.startTimestamp;
    out.sdk = safeSdk(t.sdk);
    out.platform = scrubbing::safeDiagnosticToken(t.platform);
    out.release = scrubbing::safeDiagnosticToken(t.release);
    out.dist = scrubbing::safeDiagnosticToken(t.dist);
    out.environment = scrubbing::safeDiagnosticToken(t.environment);
    out.type = "transaction";
    out.transaction = scrubbing::safeRouteText(t.transaction).value_or(kRedactedText);
    out.transactionSource = scrubbing::safeDiagnosticToken(t.transactionSource);
    out.contexts = scrubbing::safeContexts(t.contexts);
    for (const auto& s : t.spans) out.spans.push_back(safeSpan(s));
    out.breadcrumbs = scrubbing::safeCrumbs(t.breadcrumbs).value_or(std::vector<Breadcrumb>());
    out.user = scrubbing::safeUser(t.user);
    out.tags = scrubbing::safeTags(t.tags).value_or(sentry::StringMap());
    for (const auto& [key, values] : SentryService::transactionTagValues()) {
        for (const auto& [k, v] : t.tags)
            if (k == key && contains(values, v)) sentry::setEntry(out.tags, k, v);
    }
    // A measurement is a plain number in its own unit; any other is left out.
    for (const auto& [name, unit] : SentryService::measurementUnits()) {
        const sentry::Value* m = t.measurements.find(name);
        const sentry::ValueMap* fields = m ? m->map() : nullptr;
        const sentry::Value* value = fields ? fields->find("value") : nullptr;
        const sentry::Value* given = fields ? fields->find("unit") : nullptr;
        if (!value || !value->number() || !given || !given->string() || *given->string() != unit) continue;
        out.measurements.set(name, sentry::Value(sentry::ValueMap{{"value", sentry::Value(*value->number())},
                                                                  {"unit", sentry::Value(unit)}}));
    }
    return out;
}

// -- hooks ---------------------------------------------------------------------------------

std::optional<sentry::Breadcrumb> scrubbing::scrubCrumb(Breadcrumb crumb) {
    if (crumb.message) {
        if (crumb.category == "ui") {
            auto line = scrubbing::boundedLine(SentryService::scrub(*crumb.message));
            crumb.message = line ? unlessLoneRemnant(*crumb.message, std::move(*line)) : std::nullopt;
        } else {
            crumb.message = unlessLoneRemnant(*crumb.message, SentryService::scrubMessage(*crumb.message));
        }
    }
    if (crumb.data) {
        sentry::ValueMap out;
        for (const auto& [key, value] : *crumb.data) {
            if (!contains(SentryService::storedCrumbDataKeys(), key)) continue;
            if (P().phiKey.found(validUtf8(key))) {
                out.set(key, "<redacted-phi>");
            } else if (const std::string* s = value.string()) {
                out.set(key, SentryService::scrubMessage(*s));
            } else if (value.isNull() || value.isNumber() || value.isBool()) {
                out.set(key, value);
            }
        }
        crumb.data = out.empty() ? std::nullopt : std::optional<sentry::ValueMap>(std::move(out));
    }
    return crumb;
}

std::optional<sentry::Breadcrumb> scrubbing::scrubCrumbBeforeScope(Breadcrumb crumb) {
    const std::string category = crumb.category.value_or("");
    const std::string type = crumb.type.value_or("");
    if (category == "console" || category == "print") return std::nullopt;
    if (category == "navigation" || type == "navigation") {
        crumb.data = scrubbing::allowlistedCrumbData(crumb.data);
        if (crumb.message) crumb.message = unlessLoneRemnant(*crumb.message, SentryService::scrubMessage(*crumb.message));
        return crumb;
    }
    if (category == "http" || type == "http") {
        if (crumb.data) {
            sentry::ValueMap rebuilt;
            if (const auto* m = crumb.data->find("method"); m && m->string()) rebuilt.set("method", *m->string());
            if (const auto* s = crumb.data->find("status_code"); s && s->isInt()) rebuilt.set("status_code", *s);
            if (const auto* u = crumb.data->find("url"); u && u->string()) {
                if (auto url = scrubbing::safeSpanText(*u->string())) rebuilt.set("url", *url);
            }
            crumb.data = std::move(rebuilt);
        }
        return scrubbing::scrubCrumb(std::move(crumb));
    }
    return scrubbing::scrubCrumb(std::move(crumb));
}

void scrubbing::clearHint(Hint& hint) { hint.clear(); }

std::optional<SentryService::Event> scrubbing::scrubBeforeSend(Event event, Hint& hint) {
    try {
        const std::exception_ptr& e = event.throwable;
        const bool noise = SentryService::isVexoNoise(e) || SentryService::isAuthNoise(e) || SentryService::isExpectedSignInFailure(e) || SentryService::isPluginNoise(event) ||
                           SentryService::isInfoEventNoise(event);
        scrubbing::clearHint(hint);
        if (noise) return std::nullopt;
        return scrubbing::safeEvent(event);
    } catch (...) {
        platform::bestEffort("hint clean-up", [&] { scrubbing::clearHint(hint); });
        return std::nullopt;
    }
}

std::optional<SentryService::Transaction> scrubbing::scrubBeforeSendTransaction(Transaction transaction,
                                                                                      Hint& hint) {
    try {
        scrubbing::clearHint(hint);
        return scrubbing::safeTransaction(transaction);
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<sentry::Breadcrumb> scrubbing::scrubBeforeBreadcrumb(std::optional<Breadcrumb> crumb, Hint&) {
    if (!crumb) return std::nullopt;
    try {
        return scrubbing::scrubCrumbBeforeScope(std::move(*crumb));
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<std::string> scrubbing::machineErrorCodeOf(const nlohmann::ordered_json* body) {
    if (!body || !body->is_object()) return std::nullopt;
    auto it = body->find("error");
    if (it == body->end() || !it->is_string()) return std::nullopt;
    return SanitizedTransportFailure::_acceptMachineErrorCode(it->get<std::string>());
}

std::optional<std::string> scrubbing::reportedErrorCode(const std::optional<std::string>& code) {
    if (!code) return std::nullopt;
    const std::string c = tb::trim(validUtf8(*code));
    if (c.empty()) return std::nullopt;
    const auto& known = scrubbing::knownErrorCodes();
    if (std::binary_search(known.begin(), known.end(), c)) return c;
    // "http_" and a status says no more than the status.
    if (c.size() == 8 && c.compare(0, 5, "http_") == 0 && c[5] >= '1' && c[5] <= '5' &&
        std::all_of(c.begin() + 6, c.end(), [](char d) { return d >= '0' && d <= '9'; }))
        return c;
    return kUnknownCode;
}

// The machine codes the backend answers with: those of its contract and of
// the product's flows, and the status names of gRPC. Sorted at first use.
const std::vector<std::string>& scrubbing::knownErrorCodes() {
    static const std::vector<std::string> codes = [] {
        std::vector<std::string> v{
            "aborted", "access_denied", "account_exists", "already_exists", "already_requested",
            "attachment_removed", "attestation_required", "authentication_required", "bug_report_closed",
            "calibration_unavailable", "cancelled", "clinical_authority_required", "code_expired", "conflict",
            "credential_vault_unavailable", "current_password_required", "data_loss", "deadline_exceeded",
            "email_verification_expired", "email_verification_required", "expired_link", "failed_precondition",
            "forbidden", "gone", "handle_malformed", "handle_reserved", "handle_taken", "header_mismatch",
            "internal", "invalid_argument", "invalid_client", "invalid_code", "invalid_confirmation_token",
            "invalid_consent_token", "invalid_current_password", "invalid_grant", "invalid_request",
            "invalid_scope", "invalid_token", "job_not_found", "last_admin", "method_not_allowed", "no_bytes",
            "no_location", "no_photo_access", "no_picture", "not_found", "not_implemented", "npi_on_account",
            "out_of_range", "owner_role_immutable", "password_reset_required", "permission_denied",
            "pipeline_unavailable", "plan_round_limit", "possible_phi", "rate_limited", "request_failed",
            "resend_too_soon", "resource_exhausted", "round_closed", "rubric_slot_taken", "rubric_version_stale",
            "server_error", "short_id_malformed", "signature_invalid", "size_mismatch", "social_link_expired",
            "social_only", "storage_unavailable", "support_unavailable", "temporarily_unavailable", "timed_out",
            "too_early", "too_large", "too_many_attempts", "too_many_codes", "too_many_requests",
            "unauthenticated", "unauthorized", "unavailable", "unimplemented", "unknown", "unknown_attachment",
            "unsupported_grant_type", "unsupported_image", "unsupported_media_type", "unsupported_response_type",
            "unsupported_type", "validation_failed", "verification_email_failed", "watermarks_disabled",
            "weak_password"};
        std::sort(v.begin(), v.end());
        return v;
    }();
    return codes;
}

}  // namespace quorvane
