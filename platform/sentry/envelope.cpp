#include "platform/sentry/envelope.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "platform/time/date_time.h"

namespace platform::sentry {
namespace {

using Json = nlohmann::ordered_json;

Json toJson(const Value& v);

Json toJson(const ValueMap& m) {
    Json j = Json::object();
    for (const auto& [k, v] : m) j[k] = toJson(v);
    return j;
}

Json toJson(const Value& v) {
    return std::visit(
        [](const auto& x) -> Json {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return nullptr;
            } else if constexpr (std::is_same_v<T, Boxed<ValueList>>) {
                Json a = Json::array();
                for (const auto& e : x.get()) a.push_back(toJson(e));
                return a;
            } else if constexpr (std::is_same_v<T, Boxed<ValueMap>>) {
                return toJson(x.get());
            } else {
                return Json(x);
            }
        },
        v.v);
}

Json toJson(const StringMap& m) {
    Json j = Json::object();
    for (const auto& [k, v] : m) j[k] = v;
    return j;
}

template <class T>
void put(Json& j, const char* key, const std::optional<T>& v) {
    if (v) j[key] = *v;
}

void putTime(Json& j, const char* key, const std::optional<WallTime>& t) {
    if (t) j[key] = formatTimestamp(*t);
}

Json toJson(const Breadcrumb& b) {
    Json j = Json::object();
    j["timestamp"] = formatTimestamp(b.timestamp);
    put(j, "message", b.message);
    put(j, "category", b.category);
    put(j, "type", b.type);
    if (b.level) j["level"] = toString(*b.level);
    if (b.data) j["data"] = toJson(*b.data);
    return j;
}

Json toJson(const StackFrame& f) {
    Json j = Json::object();
    put(j, "filename", f.fileName);
    put(j, "function", f.function);
    put(j, "module", f.module);
    put(j, "package", f.package);
    put(j, "platform", f.platform);
    put(j, "abs_path", f.absPath);
    put(j, "lineno", f.lineNo);
    put(j, "colno", f.colNo);
    put(j, "in_app", f.inApp);
    put(j, "native", f.native);
    put(j, "instruction_addr", f.instructionAddr);
    put(j, "symbol_addr", f.symbolAddr);
    put(j, "image_addr", f.imageAddr);
    if (f.framesOmitted) j["frames_omitted"] = Json::array({f.framesOmitted->first, f.framesOmitted->second});
    if (!f.preContext.empty()) j["pre_context"] = f.preContext;
    put(j, "context_line", f.contextLine);
    if (!f.postContext.empty()) j["post_context"] = f.postContext;
    if (f.vars) j["vars"] = toJson(*f.vars);
    return j;
}

Json toJson(const StackTrace& s) {
    Json j = Json::object();
    Json frames = Json::array();
    for (const auto& f : s.frames) frames.push_back(toJson(f));
    j["frames"] = std::move(frames);
    put(j, "snapshot", s.snapshot);
    if (s.registers) j["registers"] = toJson(*s.registers);
    put(j, "lang", s.lang);
    return j;
}

Json toJson(const Mechanism& m) {
    Json j = Json::object();
    j["type"] = m.type;
    put(j, "handled", m.handled);
    put(j, "description", m.description);
    put(j, "help_link", m.helpLink);
    put(j, "synthetic", m.synthetic);
    put(j, "is_exception_group", m.isExceptionGroup);
    put(j, "exception_id", m.exceptionId);
    put(j, "parent_id", m.parentId);
    put(j, "source", m.source);
    if (m.meta) j["meta"] = toJson(*m.meta);
    if (m.data) j["data"] = toJson(*m.data);
    return j;
}

Json toJson(const SentryException& e) {
    Json j = Json::object();
    put(j, "type", e.type);
    put(j, "value", e.value);
    put(j, "module", e.module);
    put(j, "thread_id", e.threadId);
    if (e.stackTrace) j["stacktrace"] = toJson(*e.stackTrace);
    if (e.mechanism) j["mechanism"] = toJson(*e.mechanism);
    return j;
}

Json toJson(const User& u) {
    Json j = Json::object();
    put(j, "id", u.id);
    put(j, "username", u.username);
    put(j, "email", u.email);
    put(j, "ip_address", u.ipAddress);
    put(j, "name", u.name);
    if (u.data) j["data"] = toJson(*u.data);
    return j;
}

Json toJson(const SdkInfo& s) {
    Json j = Json::object();
    j["name"] = s.name;
    j["version"] = s.version;
    if (!s.integrations.empty()) j["integrations"] = s.integrations;
    if (!s.packages.empty()) {
        Json a = Json::array();
        for (const auto& p : s.packages) a.push_back(Json{{"name", p.name}, {"version", p.version}});
        j["packages"] = std::move(a);
    }
    return j;
}

Json toJson(const DebugMeta& d) {
    Json images = Json::array();
    for (const auto& i : d.images) {
        Json j = Json::object();
        j["type"] = i.type;
        put(j, "code_file", i.codeFile);
        put(j, "debug_file", i.debugFile);
        put(j, "debug_id", i.debugId);
        put(j, "code_id", i.codeId);
        put(j, "image_addr", i.imageAddr);
        put(j, "image_size", i.imageSize);
        put(j, "arch", i.arch);
        images.push_back(std::move(j));
    }
    return Json{{"images", std::move(images)}};
}

Json toJson(const TraceContext& t) {
    Json j = Json::object();
    j["type"] = "trace";
    j["trace_id"] = t.traceId;
    j["span_id"] = t.spanId;
    put(j, "parent_span_id", t.parentSpanId);
    put(j, "op", t.op);
    put(j, "description", t.description);
    put(j, "status", t.status);
    put(j, "origin", t.origin);
    put(j, "sampled", t.sampled);
    if (t.data) j["data"] = toJson(*t.data);
    return j;
}

Json toJson(const Contexts& c) {
    Json j = Json::object();
    if (c.device) {
        Json d = Json::object();
        d["type"] = "device";
        put(d, "name", c.device->name);
        put(d, "family", c.device->family);
        put(d, "model", c.device->model);
        put(d, "arch", c.device->arch);
        put(d, "memory_size", c.device->memorySize);
        put(d, "processor_count", c.device->processorCount);
        put(d, "simulator", c.device->simulator);
        j["device"] = std::move(d);
    }
    if (c.os) {
        Json o = Json::object();
        o["type"] = "os";
        put(o, "name", c.os->name);
        put(o, "version", c.os->version);
        put(o, "build", c.os->build);
        put(o, "kernel_version", c.os->kernelVersion);
        put(o, "raw_description", c.os->rawDescription);
        put(o, "host_name", c.os->hostName);
        j["os"] = std::move(o);
    }
    if (c.app) {
        Json a = Json::object();
        a["type"] = "app";
        put(a, "app_name", c.app->appName);
        put(a, "app_version", c.app->appVersion);
        put(a, "app_build", c.app->appBuild);
        put(a, "app_identifier", c.app->appIdentifier);
        putTime(a, "app_start_time", c.app->startTime);
        put(a, "in_foreground", c.app->inForeground);
        j["app"] = std::move(a);
    }
    for (std::size_t i = 0; i < c.runtimes.size(); ++i) {
        const auto& r = c.runtimes[i];
        Json rt = Json::object();
        rt["type"] = "runtime";
        put(rt, "name", r.name);
        put(rt, "version", r.version);
        put(rt, "raw_description", r.rawDescription);
        // The first runtime under its standard key, further ones under their names.
        std::string key = i == 0 ? "runtime" : r.name.value_or("runtime_" + std::to_string(i));
        if (j.contains(key)) key += "_" + std::to_string(i);
        j[key] = std::move(rt);
    }
    if (c.trace) j["trace"] = toJson(*c.trace);
    if (c.feedback) {
        Json f = Json::object();
        f["message"] = c.feedback->message;
        put(f, "contact_email", c.feedback->contactEmail);
        put(f, "name", c.feedback->name);
        put(f, "url", c.feedback->url);
        put(f, "associated_event_id", c.feedback->associatedEventId);
        j["feedback"] = std::move(f);
    }
    for (const auto& [k, v] : c.other)
        if (!j.contains(k)) j[k] = toJson(v);
    return j;
}

Json toJson(const Span& s) {
    Json j = Json::object();
    j["trace_id"] = s.traceId;
    j["span_id"] = s.spanId;
    put(j, "parent_span_id", s.parentSpanId);
    put(j, "op", s.op);
    put(j, "description", s.description);
    put(j, "status", s.status);
    put(j, "origin", s.origin);
    j["start_timestamp"] = formatTimestamp(s.startTimestamp);
    putTime(j, "timestamp", s.timestamp);
    if (!s.data.empty()) j["data"] = toJson(s.data);
    if (!s.tags.empty()) j["tags"] = toJson(s.tags);
    return j;
}

Json eventJson(const SentryEvent& e) {
    Json j = Json::object();
    j["event_id"] = e.eventId;
    j["timestamp"] = formatTimestamp(e.timestamp);
    if (e.level) j["level"] = toString(*e.level);
    if (!e.fingerprint.empty()) j["fingerprint"] = e.fingerprint;
    if (e.sdk) j["sdk"] = toJson(*e.sdk);
    if (e.debugMeta) j["debug_meta"] = toJson(*e.debugMeta);
    put(j, "platform", e.platform);
    put(j, "release", e.release);
    put(j, "dist", e.dist);
    put(j, "environment", e.environment);
    put(j, "type", e.type);
    if (e.message) {
        Json m = Json::object();
        put(m, "formatted", e.message->formatted);
        if (e.message->templateText) m["message"] = e.message->templateText->text();
        if (!e.message->params.empty()) m["params"] = e.message->params;
        j["message"] = std::move(m);
    }
    put(j, "transaction", e.transaction);
    if (!e.exceptions.empty()) {
        Json values = Json::array();
        for (const auto& x : e.exceptions) values.push_back(toJson(x));
        j["exception"] = Json{{"values", std::move(values)}};
    }
    if (!e.tags.empty()) j["tags"] = toJson(e.tags);
    if (!e.breadcrumbs.empty()) {
        Json values = Json::array();
        for (const auto& b : e.breadcrumbs) values.push_back(toJson(b));
        j["breadcrumbs"] = Json{{"values", std::move(values)}};
    }
    if (e.user) j["user"] = toJson(*e.user);
    Json contexts = toJson(e.contexts);
    if (!contexts.empty()) j["contexts"] = std::move(contexts);
    put(j, "server_name", e.serverName);
    put(j, "logger", e.logger);
    put(j, "culprit", e.culprit);
    if (!e.extra.empty()) j["extra"] = toJson(e.extra);
    if (!e.modules.empty()) j["modules"] = toJson(e.modules);
    if (e.request) {
        Json r = Json::object();
        put(r, "url", e.request->url);
        put(r, "method", e.request->method);
        put(r, "query_string", e.request->queryString);
        put(r, "data", e.request->data);
        put(r, "cookies", e.request->cookies);
        if (!e.request->headers.empty()) r["headers"] = toJson(e.request->headers);
        j["request"] = std::move(r);
    }
    return j;
}

std::string dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace

const char* toString(Level level) {
    switch (level) {
        case Level::debug: return "debug";
        case Level::info: return "info";
        case Level::warning: return "warning";
        case Level::error: return "error";
        case Level::fatal: return "fatal";
    }
    return "error";
}

std::optional<MessageTemplate> MessageTemplate::withIdentifier(MessageTemplate literal, std::string_view identifier) {
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (identifier.empty() || identifier.size() > kMaxIdentifier || !letter(identifier[0])) return std::nullopt;
    for (char c : identifier)
        if (!letter(c) && !digit(c) && c != '_') return std::nullopt;
    MessageTemplate out = literal;
    identifier.copy(out.identifier_, identifier.size());
    out.identifierLength_ = identifier.size();
    return out;
}

void setEntry(StringMap& map, std::string key, std::string value) {
    for (auto& e : map)
        if (e.first == key) {
            e.second = std::move(value);
            return;
        }
    map.emplace_back(std::move(key), std::move(value));
}

const std::string* findEntry(const StringMap& map, const std::string& key) {
    for (const auto& e : map)
        if (e.first == key) return &e.second;
    return nullptr;
}

std::string formatTimestamp(WallTime t) {
    // Years 1970 to 9999: the range every reader of the format accepts.
    constexpr std::int64_t kMax = 253402300799999999LL;
    std::int64_t us = std::clamp<std::int64_t>(t.time_since_epoch().count(), 0, kMax);
    return DateTime::fromMicrosecondsSinceEpoch(us, true).toIso8601();
}

std::string eventToJson(const SentryEvent& event) { return dump(eventJson(event)); }

std::string transactionToJson(const SentryTransaction& t) {
    Json j = eventJson(t);
    j["type"] = "transaction";
    j["start_timestamp"] = formatTimestamp(t.startTimestamp);
    Json spans = Json::array();
    for (const auto& s : t.spans) spans.push_back(toJson(s));
    j["spans"] = std::move(spans);
    if (t.transactionSource) j["transaction_info"] = Json{{"source", *t.transactionSource}};
    if (!t.measurements.empty()) j["measurements"] = toJson(t.measurements);
    return dump(j);
}

Envelope makeEnvelope(const std::string& eventId, const std::string& itemType, const std::string& payload,
                      const SdkInfo& sdk, WallTime sentAt) {
    Json header = Json::object();
    header["event_id"] = eventId;
    header["sent_at"] = formatTimestamp(sentAt);
    header["sdk"] = Json{{"name", sdk.name}, {"version", sdk.version}};
    Json item = Json::object();
    item["type"] = itemType;
    item["length"] = payload.size();
    Envelope env;
    env.eventId = eventId;
    env.itemType = itemType;
    env.body = dump(header) + "\n" + dump(item) + "\n" + payload + "\n";
    return env;
}

}  // namespace platform::sentry
