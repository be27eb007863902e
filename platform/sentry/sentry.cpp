#include "platform/sentry/sentry.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <stdexcept>

#include "platform/async/best_effort.h"
#include "platform/async/random.h"
#include "platform/sentry/default_contexts.h"
#include "platform/sentry/dsn.h"
#include "platform/sentry/envelope.h"
#include "platform/sentry/exception_info.h"
#include "platform/sentry/http_transport.h"
#include "platform/sentry/stack_trace.h"
#include "platform/sentry/transport.h"

namespace platform::sentry {
namespace {

struct Client {
    SentryOptions options;
    std::shared_ptr<Transport> transport;
};

struct Hub {
    std::mutex mutex;
    std::shared_ptr<Client> client;
    Scope scope;
    // The trace of events captured outside a bound transaction.
    std::string propagationTraceId;
    std::string propagationSpanId;
    std::weak_ptr<Transaction::State> bound;
};

Hub& hub() {
    static Hub* h = new Hub();  // never destroyed: captures may come late at exit
    return *h;
}

std::shared_ptr<Client> currentClient() {
    std::lock_guard<std::mutex> lock(hub().mutex);
    return hub().client;
}

thread_local int tInsideUnhandled = 0;
std::terminate_handler gPreviousTerminate = nullptr;
std::atomic<bool> gTerminating{false};

Random& randomOf(const Client* c) {
    if (c && c->options.random) return *c->options.random;
    return Random::system();
}

}  // namespace

struct Transaction::State {
    std::string name;
    std::string op;
    std::string source;
    std::string traceId;
    std::string spanId;
    bool sampled = false;
    bool finished = false;
    WallTime start{};
    std::optional<std::string> status;
    ValueMap data;
    StringMap tags;
    ValueMap measurements;
    std::vector<Span> spans;
    std::vector<bool> spanFinished;
};

namespace {

// Fills the event from the client and the scope: ids, time, release, sdk,
// contexts, trace and the debug images of its frames.
void prepare(const Client& client, SentryEvent& event, const ScopeCallback& withScope) {
    if (event.eventId.empty()) event.eventId = Sentry::newId(32);
    if (event.timestamp == WallTime{}) event.timestamp = Sentry::now();
    if (!event.platform) event.platform = "native";
    if (!event.release && client.options.release) event.release = client.options.release;
    if (!event.dist && client.options.dist) event.dist = client.options.dist;
    if (!event.environment) event.environment = client.options.environment;
    if (!event.sdk) event.sdk = Sentry::sdk();

    Scope scope;
    std::shared_ptr<Transaction::State> bound;
    std::string traceId, spanId;
    {
        std::lock_guard<std::mutex> lock(hub().mutex);
        scope = hub().scope;
        bound = hub().bound.lock();
        traceId = hub().propagationTraceId;
        spanId = hub().propagationSpanId;
    }
    if (withScope) withScope(scope);
    scope.applyTo(event);
    if (!event.contexts.trace) {
        TraceContext t;
        if (bound && !bound->finished) {
            t.traceId = bound->traceId;
            t.spanId = bound->spanId;
            t.op = bound->op;
        } else {
            t.traceId = traceId;
            t.spanId = spanId;
        }
        event.contexts.trace = t;
    }
    if (!event.debugMeta) {
        StackTrace all;
        for (const auto& x : event.exceptions)
            if (x.stackTrace) all.frames.insert(all.frames.end(), x.stackTrace->frames.begin(), x.stackTrace->frames.end());
        if (!all.frames.empty()) {
            auto images = debugImagesFor(all);
            if (!images.empty()) event.debugMeta = DebugMeta{std::move(images)};
        }
    }
}

enum class Delivery { queued, immediate };

std::string deliverEvent(const Client& client, SentryEvent event, Hint hint, const ScopeCallback& withScope,
                         bool feedback, Delivery delivery) {
    try {
        prepare(client, event, withScope);
        const BeforeSendCallback& hook = feedback ? client.options.beforeSendFeedback : client.options.beforeSend;
        if (hook) {
            std::optional<SentryEvent> kept = hook(std::move(event), hint);
            if (!kept) return {};
            event = std::move(*kept);
        }
        if (event.eventId.empty()) event.eventId = Sentry::newId(32);
        std::string id = event.eventId;
        Envelope env =
            makeEnvelope(id, feedback ? "feedback" : "event", eventToJson(event), Sentry::sdk(), Sentry::now());
        if (delivery == Delivery::immediate)
            client.transport->sendNow(env, client.options.shutdownTimeout);
        else
            client.transport->send(std::move(env));
        return id;
    } catch (...) {
        // A hook or the serialisation failed: the event is dropped, never
        // sent half-made.
        return {};
    }
}

Mechanism unhandledMechanism(const char* type) {
    Mechanism m;
    m.type = type;
    m.handled = false;
    return m;
}

std::string captureUnhandled(std::exception_ptr error, const char* mechanism, Level level, Delivery delivery) {
    auto client = currentClient();
    if (!client || !error) return {};
    ++tInsideUnhandled;
    std::string id;
    bestEffort("unhandled error delivery", [&] {
        SentryEvent event;
        event.level = level;
        event.throwable = error;
        event.exceptions = exceptionsFrom(error, captureStackTrace(2), unhandledMechanism(mechanism));
        id = deliverEvent(*client, std::move(event), Hint(), {}, false, delivery);
    });
    --tInsideUnhandled;
    return id;
}

void onUnhandledError(std::exception_ptr error, const char* where) {
    // Only the type is printed: messages may carry member data.
    std::fprintf(stderr, "[sentry] unhandled error in %s: %s\n", where ? where : "?", errorTypeName(error).c_str());
    if (tInsideUnhandled > 0) return;
    const std::string w = where ? where : "";
    captureUnhandled(error, w == "unobserved future" ? "unobserved_future" : "event_loop", Level::error,
                     Delivery::queued);
}

[[noreturn]] void onTerminate() {
    if (!gTerminating.exchange(true) && tInsideUnhandled == 0) {
        std::exception_ptr error = std::current_exception();
        if (!error) error = std::make_exception_ptr(std::runtime_error("std::terminate called without an exception"));
        captureUnhandled(error, "terminate", Level::fatal, Delivery::immediate);
    }
    if (gPreviousTerminate) gPreviousTerminate();
    std::abort();
}

void installTerminateHandler() {
    static std::once_flag once;
    std::call_once(once, [] { gPreviousTerminate = std::set_terminate(&onTerminate); });
}

}  // namespace

const SdkInfo& Sentry::sdk() {
    static const SdkInfo info{"quorvane.sentry.native", "0.1.0", {}, {}};
    return info;
}

WallTime Sentry::now() {
    if (EventLoop* loop = EventLoop::currentOrNull()) return loop->wallNow();
    return std::chrono::time_point_cast<Duration>(std::chrono::system_clock::now());
}

std::string Sentry::newId(std::size_t hexDigits) {
    auto client = currentClient();
    Random& r = randomOf(client.get());
    std::string id = r.hex(hexDigits);
    // A leading letter keeps generated ids from ever reading as a long
    // number to the scrubbers.
    if (!id.empty()) id[0] = "abcdef"[r.nextBelow(6)];
    return id;
}

Future<void> Sentry::init(Configure configure, AppRunner appRunner) {
    close();
    SentryOptions options;
    try {
        if (configure) configure(options);
    } catch (...) {
        return Future<void>::failed(std::current_exception());
    }
    std::optional<Dsn> dsn;
    if (!options.dsn.empty()) {
        dsn = Dsn::parse(options.dsn);
        if (!dsn) return makeFailedFuture<void>(std::invalid_argument("the error-reporting DSN cannot be read"));
    }
    if (dsn || options.transport) {
        auto client = std::make_shared<Client>();
        client->transport = options.transport;
        if (!client->transport) client->transport = std::make_shared<HttpTransport>(*dsn, sdk().name + "/" + sdk().version);
        client->options = std::move(options);
        bool unhandled = client->options.captureUnhandledErrors;
        {
            std::lock_guard<std::mutex> lock(hub().mutex);
            hub().client = client;
            hub().scope = Scope();
            hub().scope.contexts = defaultContexts(now());
        }
        std::string traceId = newId(32), spanId = newId(16);
        {
            std::lock_guard<std::mutex> lock(hub().mutex);
            hub().propagationTraceId = traceId;
            hub().propagationSpanId = spanId;
        }
        if (unhandled) {
            setUnhandledErrorHook(&onUnhandledError);
            installTerminateHandler();
        }
    }
    if (!appRunner) return makeReadyFuture();
    Future<void> running;
    try {
        running = appRunner();
    } catch (...) {
        captureUnhandled(std::current_exception(), "app_runner", Level::fatal, Delivery::queued);
        return makeReadyFuture();
    }
    if (!running.valid()) return makeReadyFuture();
    return running.catchError([](std::exception_ptr e) {
        captureUnhandled(e, "app_runner", Level::fatal, Delivery::queued);
    });
}

bool Sentry::isEnabled() { return currentClient() != nullptr; }

std::optional<SentryOptions> Sentry::currentOptions() {
    auto c = currentClient();
    if (!c) return std::nullopt;
    return c->options;
}

std::string Sentry::captureException(std::exception_ptr error, std::optional<StackTrace> stackTrace,
                                     std::optional<Hint> hint, const ScopeCallback& withScope) {
    auto client = currentClient();
    if (!client || !error) return {};
    try {
        SentryEvent event;
        event.level = Level::error;
        event.throwable = error;
        Mechanism m;
        m.type = "generic";
        m.handled = true;
        if (!stackTrace) stackTrace = captureStackTrace(1);
        event.exceptions = exceptionsFrom(error, std::move(stackTrace), m);
        return deliverEvent(*client, std::move(event), hint.value_or(Hint()), withScope, false, Delivery::queued);
    } catch (...) {
        return {};
    }
}

std::string Sentry::captureMessage(Message message, Level level, std::optional<Hint> hint,
                                   const ScopeCallback& withScope) {
    auto client = currentClient();
    if (!client) return {};
    SentryEvent event;
    event.level = level;
    event.message = std::move(message);
    return deliverEvent(*client, std::move(event), hint.value_or(Hint()), withScope, false, Delivery::queued);
}

std::string Sentry::captureEvent(SentryEvent event, std::optional<Hint> hint, const ScopeCallback& withScope) {
    auto client = currentClient();
    if (!client) return {};
    return deliverEvent(*client, std::move(event), hint.value_or(Hint()), withScope, false, Delivery::queued);
}

std::string Sentry::captureFeedback(FeedbackContext feedback, std::optional<Hint> hint) {
    auto client = currentClient();
    if (!client) return {};
    SentryEvent event;
    event.type = "feedback";
    event.level = Level::info;
    event.contexts.feedback = std::move(feedback);
    return deliverEvent(*client, std::move(event), hint.value_or(Hint()), {}, true, Delivery::queued);
}

void Sentry::addBreadcrumb(Breadcrumb crumb, std::optional<Hint> hint) {
    auto client = currentClient();
    if (!client) return;
    if (crumb.timestamp == WallTime{}) crumb.timestamp = now();
    if (client->options.beforeBreadcrumb) {
        Hint h = hint.value_or(Hint());
        try {
            std::optional<Breadcrumb> kept = client->options.beforeBreadcrumb(std::move(crumb), h);
            if (!kept) return;
            crumb = std::move(*kept);
        } catch (...) {
            return;  // a failing hook drops the crumb
        }
    }
    std::lock_guard<std::mutex> lock(hub().mutex);
    if (hub().client != client) return;
    hub().scope.addBreadcrumb(std::move(crumb), client->options.maxBreadcrumbs);
}

void Sentry::configureScope(const ScopeCallback& f) {
    if (!f) return;
    Scope copy;
    {
        std::lock_guard<std::mutex> lock(hub().mutex);
        if (!hub().client) return;
        copy = hub().scope;
    }
    f(copy);
    std::lock_guard<std::mutex> lock(hub().mutex);
    if (hub().client) hub().scope = std::move(copy);
}

Transaction Sentry::startTransaction(std::string name, std::string op, std::string source, bool bindToScope) {
    auto client = currentClient();
    auto state = std::make_shared<Transaction::State>();
    state->name = std::move(name);
    state->op = std::move(op);
    state->source = std::move(source);
    state->traceId = newId(32);
    state->spanId = newId(16);
    state->start = now();
    if (client && client->options.tracesSampleRate) {
        double rate = *client->options.tracesSampleRate;
        state->sampled = rate > 0.0 && randomOf(client.get()).nextDouble() < rate;
    }
    if (client && bindToScope) {
        std::lock_guard<std::mutex> lock(hub().mutex);
        hub().bound = state;
    }
    return Transaction(state);
}

void Sentry::sendTransaction(SentryTransaction transaction) {
    auto client = currentClient();
    if (!client) return;
    // dropped
    bestEffort("transaction delivery", [&] {
        Scope scope;
        {
            std::lock_guard<std::mutex> lock(hub().mutex);
            scope = hub().scope;
        }
        scope.level.reset();
        if (transaction.eventId.empty()) transaction.eventId = newId(32);
        if (transaction.timestamp == WallTime{}) transaction.timestamp = now();
        transaction.platform = "native";
        if (client->options.release) transaction.release = client->options.release;
        if (client->options.dist) transaction.dist = client->options.dist;
        transaction.environment = client->options.environment;
        transaction.sdk = sdk();
        scope.applyTo(transaction);
        transaction.type = "transaction";
        Hint hint;
        if (client->options.beforeSendTransaction) {
            std::optional<SentryTransaction> kept = client->options.beforeSendTransaction(std::move(transaction), hint);
            if (!kept) return;
            transaction = std::move(*kept);
        }
        if (transaction.eventId.empty()) transaction.eventId = newId(32);
        client->transport->send(
            makeEnvelope(transaction.eventId, "transaction", transactionToJson(transaction), sdk(), now()));
    });
}

bool Sentry::flush(std::chrono::milliseconds timeout) {
    auto client = currentClient();
    if (!client) return true;
    return client->transport->flush(timeout);
}

void Sentry::close() {
    std::shared_ptr<Client> client;
    {
        std::lock_guard<std::mutex> lock(hub().mutex);
        client = std::move(hub().client);
        hub().client.reset();
        hub().scope = Scope();
        hub().bound.reset();
    }
    if (!client) return;
    if (client->options.captureUnhandledErrors) setUnhandledErrorHook(nullptr);
    client->transport->flush(client->options.shutdownTimeout);
    client->transport->close();
}

// ---------------------------------------------------------------------------
// Transactions

bool Transaction::isSampled() const { return state_ && state_->sampled; }
bool Transaction::isFinished() const { return !state_ || state_->finished; }
std::string Transaction::name() const { return state_ ? state_->name : std::string(); }
std::string Transaction::traceId() const { return state_ ? state_->traceId : std::string(); }
std::string Transaction::spanId() const { return state_ ? state_->spanId : std::string(); }

namespace {
SpanHandle addSpan(const std::shared_ptr<Transaction::State>& s, const std::string& parent, std::string op,
                   std::optional<std::string> description) {
    if (!s || s->finished) return {};
    Span span;
    span.traceId = s->traceId;
    span.spanId = Sentry::newId(16);
    span.parentSpanId = parent;
    span.op = std::move(op);
    span.description = std::move(description);
    span.startTimestamp = Sentry::now();
    s->spans.push_back(std::move(span));
    s->spanFinished.push_back(false);
    return SpanHandle(s, s->spans.size() - 1);
}
}  // namespace

SpanHandle Transaction::startChild(std::string op, std::optional<std::string> description) {
    return addSpan(state_, state_ ? state_->spanId : std::string(), std::move(op), std::move(description));
}

SpanHandle Transaction::startChildAt(std::string op, WallTime start, std::optional<std::string> description) {
    SpanHandle span = startChild(std::move(op), std::move(description));
    if (span.valid()) state_->spans.back().startTimestamp = start;
    return span;
}

void Transaction::setData(std::string key, Value value) {
    if (state_) state_->data.set(std::move(key), std::move(value));
}

void Transaction::setTag(std::string key, std::string value) {
    if (state_) setEntry(state_->tags, std::move(key), std::move(value));
}

void Transaction::setStatus(std::string status) {
    if (state_) state_->status = std::move(status);
}

void Transaction::setStartTimestamp(WallTime start) {
    if (state_) state_->start = start;
}

void Transaction::setMeasurement(std::string name, double value, std::string unit) {
    if (!state_) return;
    ValueMap m;
    m.set("value", Value(value));
    m.set("unit", Value(std::move(unit)));
    state_->measurements.set(std::move(name), Value(std::move(m)));
}

void Transaction::finish(std::optional<std::string> status) {
    if (!state_ || state_->finished) return;
    state_->finished = true;
    if (status) state_->status = std::move(status);
    {
        std::lock_guard<std::mutex> lock(hub().mutex);
        if (hub().bound.lock() == state_) hub().bound.reset();
    }
    if (!state_->sampled) return;
    SentryTransaction t;
    t.transaction = state_->name;
    t.transactionSource = state_->source;
    t.startTimestamp = state_->start;
    t.timestamp = Sentry::now();
    t.tags = state_->tags;
    t.measurements = state_->measurements;
    TraceContext trace;
    trace.traceId = state_->traceId;
    trace.spanId = state_->spanId;
    trace.op = state_->op;
    trace.status = state_->status.value_or("ok");
    trace.sampled = true;
    if (!state_->data.empty()) trace.data = state_->data;
    t.contexts.trace = trace;
    for (std::size_t i = 0; i < state_->spans.size(); ++i)
        if (state_->spanFinished[i]) t.spans.push_back(state_->spans[i]);
    Sentry::sendTransaction(std::move(t));
}

std::string SpanHandle::spanId() const { return state_ ? state_->spans[index_].spanId : std::string(); }

SpanHandle SpanHandle::startChild(std::string op, std::optional<std::string> description) {
    if (!state_) return {};
    return addSpan(state_, state_->spans[index_].spanId, std::move(op), std::move(description));
}

void SpanHandle::setData(std::string key, Value value) {
    if (state_) state_->spans[index_].data.set(std::move(key), std::move(value));
}

void SpanHandle::setTag(std::string key, std::string value) {
    if (state_) setEntry(state_->spans[index_].tags, std::move(key), std::move(value));
}

void SpanHandle::setStatus(std::string status) {
    if (state_) state_->spans[index_].status = std::move(status);
}

void SpanHandle::finish(std::optional<std::string> status) {
    if (!state_ || state_->spanFinished[index_]) return;
    Span& s = state_->spans[index_];
    if (status) s.status = std::move(status);
    if (!s.status) s.status = "ok";
    s.timestamp = Sentry::now();
    state_->spanFinished[index_] = true;
}

}  // namespace platform::sentry
