#include "platform/http/vexo.h"

#include <glib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/base/ascii.h"
#include "platform/http/curl_transport.h"
#include "platform/http/wire_spec.h"

namespace platform {

using http_detail::CurlTransport;
using http_detail::DoneEvent;
using http_detail::HeadEvent;
using http_detail::TransferFailure;
using http_detail::TransferHandle;
using http_detail::TransferSink;
using http_detail::TransferSpec;

namespace {

std::int64_t toMs(Duration d) {
    if (d <= Duration::zero()) return 0;
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
    return ms > 0 ? ms : 1;
}

bool validHeaderText(const std::string& s) {
    auto bad = [](char c) { return c == '\r' || c == '\n' || c == '\0'; };
    const char* p = s.data();
    std::size_t n = s.size();
    // Eight bytes a step: a word none of whose bytes is below 0x0E holds no
    // CR, LF or NUL, and that is nearly every word of every field.
    constexpr std::uint64_t low = 0x0E0E0E0E0E0E0E0EULL;
    constexpr std::uint64_t high = 0x8080808080808080ULL;
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        if (((word - low) & ~word & high) == 0) continue;
        for (int i = 0; i < 8; ++i)
            if (bad(p[i])) return false;
    }
    for (; n > 0; --n, ++p)
        if (bad(*p)) return false;
    return true;
}

// Turns request options into what the wire needs; a failure text when the
// request cannot be sent as asked.
std::optional<std::string> buildSpec(const RequestOptions& o, TransferSpec& spec) {
    spec.method = asciiUpper(o.method);
    spec.url = o.uri();
    spec.connectTimeoutMs = toMs(o.timeouts.connect);
    spec.sendTimeoutMs = toMs(o.timeouts.send);
    spec.receiveTimeoutMs = toMs(o.timeouts.receive);
    spec.followRedirects = o.followRedirects;
    spec.maxRedirects = o.maxRedirects;
    spec.responseType = o.responseType;
    spec.wantProgress = static_cast<bool>(o.onSendProgress) || static_cast<bool>(o.onReceiveProgress);
    spec.trustedRootsFile = o.trustedRootsFile;
    if (auto refused = http_detail::applyWire(o, spec)) return refused;

    // The fields go out as the caller gave them, but for the body's type:
    // one the wire adds, or a multipart's, which the wire sets itself.
    // One pass over the fields for what the body and the hops depend on.
    bool typeGiven = false;
    bool credential = false;
    for (const auto& [name, value] : o.headers) {
        typeGiven = typeGiven || Headers::nameEquals(name, "Content-Type");
        credential = credential || Headers::nameEquals(name, "Authorization") || Headers::nameEquals(name, "Cookie") ||
                     Headers::nameEquals(name, "Proxy-Authorization");
    }
    const char* addedType = nullptr;
    bool dropType = false;
    // "Name:" line: a header the wire must not add on its own.
    const char* suppressed = nullptr;
    switch (o.data.kind()) {
        case RequestData::Kind::none:
            // The wire would label an empty POST or PUT as a form; it is none.
            if (!typeGiven && (spec.method == "POST" || spec.method == "PUT" || spec.method == "PATCH"))
                suppressed = "Content-Type:";
            break;
        case RequestData::Kind::json:
            try {
                spec.memoryBody = o.data.jsonValue()->dump();
            } catch (const std::exception&) {
                return std::string("the request body cannot be encoded as JSON");
            }
            spec.body = TransferSpec::Body::memory;
            addedType = "application/json";
            break;
        case RequestData::Kind::text:
            spec.memoryBody = *o.data.textValue();
            spec.body = TransferSpec::Body::memory;
            addedType = "text/plain; charset=utf-8";
            break;
        case RequestData::Kind::bytes: {
            spec.sharedBody = o.data.sharedBytes();
            spec.body = TransferSpec::Body::memory;
            addedType = "application/octet-stream";
            break;
        }
        case RequestData::Kind::form:
            spec.body = TransferSpec::Body::multipart;
            for (const auto& p : o.data.formValue()->parts()) {
                http_detail::TransferPart part;
                part.name = p.name;
                part.value = p.value;
                part.filePath = p.filePath;
                part.filename = p.filename;
                part.contentType = p.contentType;
                part.isFile = !p.filePath.empty();
                spec.parts.push_back(std::move(part));
            }
            // The multipart boundary belongs in the content type; the wire sets it.
            dropType = true;
            break;
        case RequestData::Kind::file:
            spec.body = TransferSpec::Body::file;
            spec.filePath = o.data.fileValue()->path;
            addedType = "application/octet-stream";
            break;
    }
    if (typeGiven || o.wire.plainHeaders) addedType = nullptr;
    std::size_t room = 64;
    for (const auto& [name, value] : o.headers) room += name.size() + value.size() + 3;
    spec.headerLines.reserve(room);
    std::string& lines = spec.headerLines.buffer;
    auto addLine = [&](std::string_view name, std::string_view value) {
        // "Name;" sends an empty value; "Name:" would remove the field.
        lines.append(name);
        if (value.empty()) {
            lines += ';';
        } else {
            lines += ": ";
            lines.append(value);
        }
        lines.push_back('\0');
    };
    for (const auto& [name, value] : o.headers) {
        if (dropType && Headers::nameEquals(name, "Content-Type")) continue;
        if (name.empty() || !validHeaderText(name) || !validHeaderText(value) ||
            name.find(':') != std::string::npos)
            return std::string("invalid header field");
        addLine(name, value);
    }
    if (addedType) addLine("Content-Type", addedType);
    if (suppressed) spec.headerLines.add(suppressed);
    // What a hop to another origin would hand over with the request.
    spec.sameOriginHops = spec.body != TransferSpec::Body::none || credential;
    return std::nullopt;
}

VexoException failureFor(const RequestOptions& o, const DoneEvent& ev) {
    auto err = [&] { return std::make_exception_ptr(std::runtime_error(ev.errorMessage)); };
    switch (ev.failure) {
        case TransferFailure::connectionTimeout: return VexoException::connectionTimeout(o, o.timeouts.connect);
        case TransferFailure::sendTimeout: return VexoException::sendTimeout(o, o.timeouts.send);
        case TransferFailure::receiveTimeout: return VexoException::receiveTimeout(o, o.timeouts.receive);
        case TransferFailure::badCertificate: return VexoException::badCertificate(o, ev.errorMessage);
        case TransferFailure::connectionError: return VexoException::connectionError(o, err(), ev.errorMessage);
        case TransferFailure::bodyTooLarge: return VexoException::bodyTooLarge(o, http_detail::bodyCapOf(o));
        case TransferFailure::redirectRefused:
        case TransferFailure::unknown:
        case TransferFailure::none: break;
    }
    return VexoException::unknown(o, err(), ev.errorMessage);
}

}  // namespace

struct Vexo::Impl : std::enable_shared_from_this<Vexo::Impl> {
    struct Pending;

    explicit Impl(BaseOptions o) : options(std::move(o)) {}
    ~Impl();

    using Chain = std::vector<std::shared_ptr<Interceptor>>;

    BaseOptions options;
    Chain interceptors;
    // What the requests in flight run through: the list as it was when each
    // was sent, shared until the list changes (an added or removed step
    // shows in the next request).
    std::shared_ptr<const Chain> chainSnapshot;
    // In the order they were sent; a handful at a time, so a list serves.
    std::vector<std::shared_ptr<Pending>> pending;

    // Sends the request the record holds; its answer will land in `slot`
    // and no future is returned. A request that cannot go is answered with
    // a failed future.
    Future<Response> dispatch(const std::shared_ptr<Pending>& record, std::optional<Response>& slot);
    void closeAll(const std::string& reason);

    std::shared_ptr<const Chain> chain() {
        if (!chainSnapshot || *chainSnapshot != interceptors) chainSnapshot = std::make_shared<const Chain>(interceptors);
        return chainSnapshot;
    }
};

// A request from its first step, and its transfer once it is sent, as the
// loop sees it. It holds the options all the way: the steps change them in
// place and the transfer reads them there, rather than each taking them over.
struct Vexo::Impl::Pending : TransferSink, std::enable_shared_from_this<Vexo::Impl::Pending> {
    explicit Pending(RequestOptions&& given) : options(std::move(given)), loop(&EventLoop::current()) {}
    ~Pending() override {
        if (options.cancelToken && listenerId) options.cancelToken->removeListener(listenerId);
    }

    RequestOptions options;
    // The answer goes straight into the chain's own slot and the chain is
    // resumed on a later turn: no future state or continuation of its own,
    // and the answer is not moved on its way. Answered once; later answers
    // (a cancel after the head of a stream) are dropped.
    std::optional<Response>* slot = nullptr;
    std::exception_ptr error;
    bool answered = false;
    EventLoop* loop;
    std::coroutine_handle<> waiter;
    CallContext waiterContext;
    std::weak_ptr<Impl> owner;
    std::optional<TransferHandle> handle;
    int listenerId = 0;
    bool finished = false;

    // A whole valid answer leaves the request's options here for the chain,
    // which hands them on with it: the transfer is done with them then.
    bool optionsForAnswer = false;

    bool streaming = false;
    std::optional<StreamController<std::string>> controller;
    std::string heldBody;  // body of a streamed answer whose status was refused
    std::optional<HeadEvent> head;
    std::int64_t lastSent = -1, lastReceived = -1;

    Response makeResponse(int status, std::string statusMessage, Headers headers) const {
        Response r;
        r.requestOptions = options;
        r.statusCode = status;
        r.statusMessage = std::move(statusMessage);
        r.headers = std::move(headers);
        r.realUri = options.uri();
        return r;
    }

    void onHead(HeadEvent ev) override {
        if (finished) return;
        head = ev;
        if (!options.isStatusValid(ev.status)) return;  // the whole body comes with the failure
        streaming = true;
        controller.emplace(StreamController<std::string>::Kind::single);
        // A subscriber that cancels wants no more of the body: stop the wire.
        std::weak_ptr<Pending> weak = weak_from_this();
        controller->setOnCancel([weak] {
            if (auto s = weak.lock()) s->stopQuietly();
        });
        answerWith([&](Response& r) {
            r = makeResponse(ev.status, ev.statusMessage, ev.headers);
            r.connection = ev.connection;
            r.data = ResponseData::fromStream(controller->stream());
        });
    }

    template <class F>
    void answerWith(F&& fill) {
        if (answered) return;
        answered = true;
        try {
            fill(slot->emplace());
        } catch (...) {
            slot->reset();
            error = std::current_exception();
        }
        wake();
    }
    template <class E>
    void answerFailure(E failure) {
        if (answered) return;
        answered = true;
        error = std::make_exception_ptr(std::move(failure));
        wake();
    }
    // Resumes the chain as a continuation would: a microtask, under the
    // call context it awaited in.
    void wake() {
        if (!waiter) return;
        loop->postMicrotask(Task([owner = detail::HandleOwner(std::exchange(waiter, {})),
                                  context = std::move(waiterContext)]() mutable {
            CallContext::Scope scope(std::move(context));
            owner.resume();
        }));
    }

    // What the chain awaits; it rethrows a failure.
    struct Arrival {
        Pending& p;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) {
            p.waiter = h;
            p.waiterContext = CallContext::current();
            if (p.answered) p.wake();
        }
        void await_resume() {
            if (p.error) std::rethrow_exception(std::exchange(p.error, nullptr));
        }
    };
    Arrival arrival() { return Arrival{*this}; }

    void onChunk(std::string chunk) override {
        if (finished) return;
        if (streaming) {
            controller->add(std::move(chunk));
            return;
        }
        // A refused answer's body is kept only up to a bound; the failure
        // does not wait for the rest.
        if (const auto& flow = options.wire.flow) flow->consumed(chunk.size());
        heldBody += chunk;
        if (heldBody.size() < http_detail::refusedStreamBodyLimit) return;
        heldBody.resize(http_detail::refusedStreamBodyLimit);
        if (handle) handle->abort();
        DoneEvent ev;
        ev.status = head ? head->status : 0;
        ev.statusMessage = head ? head->statusMessage : "";
        if (head) ev.headers = head->headers;
        onDone(std::move(ev));
    }

    void onProgress(std::int64_t sent, std::int64_t sendTotal, std::int64_t received,
                    std::int64_t receiveTotal) override {
        if (finished) return;
        if (options.onSendProgress && sent > 0 && sent != lastSent) {
            lastSent = sent;
            options.onSendProgress(sent, sendTotal);
        }
        if (options.onReceiveProgress && received > 0 && received != lastReceived) {
            lastReceived = received;
            options.onReceiveProgress(received, receiveTotal);
        }
    }

    void onDone(DoneEvent&& ev) override {
        if (finished) return;
        auto self = shared_from_this();
        finish();
        if (ev.failure == TransferFailure::redirectRefused) {
            // The redirect is the answer, and never a valid one.
            Response r = makeResponse(ev.status, ev.statusMessage, ev.headers);
            r.connection = ev.connection;
            r.redirects = ev.redirects;
            r.isRedirect = !ev.redirects.empty();
            answerFailure(VexoException(VexoExceptionType::badResponse, options, std::move(r),
                                               std::make_exception_ptr(std::runtime_error(ev.errorMessage)),
                                               ev.errorMessage));
            return;
        }
        if (ev.failure != TransferFailure::none) {
            VexoException failure = failureFor(options, ev);
            if (streaming) {
                controller->addError(std::make_exception_ptr(failure));
                controller->close();
            } else {
                answerFailure(std::move(failure));
            }
            return;
        }
        if (streaming) {
            controller->close();
            return;
        }
        const bool valid = options.isStatusValid(ev.status);
        if (ev.download && valid) {
            std::string problem;
            if (!ev.download->commit(problem)) {
                answerFailure(VexoException::unknown(
                    options, std::make_exception_ptr(std::runtime_error(problem)), problem));
                return;
            }
        }
        // The last answer of this transfer: it takes what the transfer holds.
        auto fill = [&](Response& r) {
            r.statusCode = ev.status;
            r.statusMessage = std::move(ev.statusMessage);
            r.headers = std::move(ev.headers);
            r.realUri = ev.realUri.empty() ? options.uri() : std::move(ev.realUri);
            r.connection = ev.connection;
            r.redirects = std::move(ev.redirects);
            r.isRedirect = !r.redirects.empty();
            if (options.responseType == ResponseType::stream)
                r.data = http_detail::decodeBody(ResponseType::json, http_detail::contentTypeOf(r.headers),
                                                 std::move(heldBody));
            else
                r.data = std::move(ev.data);
        };
        if (valid) {
            optionsForAnswer = true;
            // Made where the chain reads it: an answer is not moved on its way there.
            answerWith(fill);
            return;
        }
        Response r;
        fill(r);
        r.requestOptions = options;
        answerFailure(VexoException::badResponse(options, std::move(r)));
    }

    void cancel(const std::string& reason) {
        if (finished) return;
        auto self = shared_from_this();
        finish();
        if (handle) handle->abort();
        VexoException failure = VexoException::cancel(options, reason);
        if (streaming) {
            controller->addError(std::make_exception_ptr(failure));
            controller->close();
        } else {
            answerFailure(std::move(failure));
        }
    }

    // Nobody listens any more: stop the wire without an answer.
    void stopQuietly() {
        if (finished) return;
        auto self = shared_from_this();
        finish();
        if (handle) handle->abort();
    }

    void finish() {
        finished = true;
        if (options.cancelToken && listenerId) options.cancelToken->removeListener(listenerId);
        listenerId = 0;
        if (auto o = owner.lock()) {
            auto& all = o->pending;
            auto it = std::find_if(all.begin(), all.end(), [this](const auto& p) { return p.get() == this; });
            if (it != all.end()) all.erase(it);
        }
    }
};

Vexo::Impl::~Impl() {
    auto all = std::move(pending);
    pending.clear();
    // Every caller still waiting learns that the client is gone.
    for (auto& p : all) p->cancel("client closed");
}

void Vexo::Impl::closeAll(const std::string& reason) {
    auto all = pending;
    for (auto& p : all) p->cancel(reason);
}

Future<Response> Vexo::Impl::dispatch(const std::shared_ptr<Pending>& p, std::optional<Response>& slot) {
    const RequestOptions& options = p->options;
    if (options.cancelToken && options.cancelToken->isCancelled())
        return makeFailedFuture<Response>(
            VexoException::cancel(options, options.cancelToken->reason().value_or("cancelled")));
    TransferSpec spec;
    if (auto problem = buildSpec(options, spec))
        return makeFailedFuture<Response>(
            VexoException::unknown(options, std::make_exception_ptr(std::runtime_error(*problem)), *problem));

    p->slot = &slot;
    p->owner = weak_from_this();
    pending.push_back(p);
    p->handle = CurlTransport::instance().start(std::move(spec), EventLoop::current(), p);
    if (const auto& flow = p->options.wire.flow; flow && p->options.responseType == ResponseType::stream) {
        std::weak_ptr<Pending> weak = p;
        http_detail::FlowAccess::setStop(*flow, [weak](const std::string& reason) {
            if (auto s = weak.lock()) s->cancel(reason);
        });
    }
    if (p->options.cancelToken) {
        // The record itself, not a weak reference: it takes the listener away
        // before it goes (finish, or its destructor), and a plain pointer is
        // kept in the listener's own storage rather than allocated.
        Pending* raw = p.get();
        p->listenerId = p->options.cancelToken->onCancel([raw](const std::string& reason) { raw->cancel(reason); });
    }
    return {};
}

namespace {

enum class Stage { request, response, error };

// The chain's coroutine. Nobody awaits it, so it has no future of its own:
// an answer goes to the caller's promise, and so does what it throws, on a
// later turn (a failure may come before the caller's call has returned).
struct ChainRun {
    struct promise_type {
        // A frame is some kilobytes, past what malloc keeps at hand: the last
        // few a thread freed serve its next requests.
        static void* operator new(std::size_t size);
        static void operator delete(void* frame, std::size_t size);

        Promise<Response> out;
        template <class Weak, class Steps, class Record>
        promise_type(Weak&, Steps&, Record&, Promise<Response>& caller) : out(caller) {}
        ChainRun get_return_object() { return {}; }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_never final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() {
            EventLoop::current().postMicrotask(
                Task([out = out, error = std::current_exception()]() mutable { out.setError(std::move(error)); }));
        }
    };
};

namespace {
struct FrameCache {
    static constexpr std::size_t keep = 2;
    std::size_t size = 0;
    std::size_t count = 0;
    void* frames[keep];
    bool closed = false;  // the thread is ending: frames go back to malloc
};
// Plain storage, so a frame freed while the thread ends still finds it.
thread_local FrameCache frameCache;
struct FrameCacheCloser {
    bool armed = false;
    ~FrameCacheCloser() {
        frameCache.closed = true;
        while (frameCache.count) ::operator delete(frameCache.frames[--frameCache.count]);
    }
};
thread_local FrameCacheCloser frameCacheCloser;
}  // namespace

void* ChainRun::promise_type::operator new(std::size_t size) {
    FrameCache& c = frameCache;
    if (c.count && c.size == size) return c.frames[--c.count];
    frameCacheCloser.armed = true;  // its first use registers it with the thread
    return ::operator new(size);
}

void ChainRun::promise_type::operator delete(void* frame, std::size_t size) {
    FrameCache& c = frameCache;
    if (!c.closed && c.count < FrameCache::keep && (c.count == 0 || c.size == size)) {
        c.size = size;
        c.frames[c.count++] = frame;
        return;
    }
    ::operator delete(frame);
}

// The whole chain for one request. Holds the client only weakly, so a
// dropped client ends its requests. Most steps answer at once (a header set,
// a cache looked at): such an answer is taken in place, sparing a turn of
// the microtask queue and a continuation on every request. The answer and
// a failure go straight to `out`.
// The options stay in the request's record from the first step to the
// transfer, until they go on with its answer.
ChainRun runChain(std::weak_ptr<Vexo::Impl> weak, std::shared_ptr<const Vexo::Impl::Chain> steps,
                  std::shared_ptr<Vexo::Impl::Pending> record, Promise<Response> out) {
    RequestOptions& options = record->options;
    const Vexo::Impl::Chain& chain = *steps;
    // Put together where the caller reads it: the transfer's answer lands
    // there, and each response step's answer replaces it.
    std::optional<Response>& response = out.heldValue();
    std::optional<VexoException> failure;
    Stage stage = Stage::request;
    // Whether a wait already put the chain on a later turn than its call:
    // an answer the steps give at once still reaches the caller on one.
    bool later = false;

    for (const auto& step : chain) {
        RequestStep s;
        try {
            if (step->passRequest(options)) continue;
            auto pendingStep = step->onRequest(options);
            if (!pendingStep.takeSoleAnswer(s)) {
                s = co_await std::move(pendingStep);
                later = true;
            }
        } catch (const VexoException& e) {
            failure = e;
        } catch (...) {
            failure = VexoException::unknown(options, std::current_exception(), "request step failed");
        }
        if (failure) {
            stage = Stage::error;
            break;
        }
        if (s.kind == RequestStep::Kind::next) {
            if (s.options) options = std::move(*s.options);
            continue;
        }
        if (s.kind == RequestStep::Kind::resolve) {
            if (!s.callFollowing) {
                if (!later) {
                    auto turn = makeReadyFuture();
                    co_await std::move(turn);
                }
                out.emplaceValue(std::move(*s.response));
                co_return;
            }
            response = std::move(*s.response);
            stage = Stage::response;
            break;
        }
        if (!s.callFollowing) throw std::move(*s.error);
        failure = std::move(*s.error);
        stage = Stage::error;
        break;
    }

    // From here on a cancellation answers the caller at once, with the
    // options as sent: read in place wherever they are held (in the record,
    // then with its answer), or from a copy while a step holds the answer.
    // The guard below removes the listener before they go.
    const RequestOptions* current = &options;
    std::optional<RequestOptions> held;
    int listener = 0;
    if (options.cancelToken) {
        // Both by reference, so the listener is stored in place: the guard
        // below removes it before the frame that holds them goes.
        listener = options.cancelToken->onCancel([&out, &current](const std::string& reason) {
            out.setException(VexoException::cancel(*current, reason));
        });
    }
    struct ListenerGuard {
        std::optional<CancelToken> token;
        int id;
        ~ListenerGuard() {
            if (token && id) token->removeListener(id);
        }
    } guard{options.cancelToken, listener};

    if (stage == Stage::request) {
        auto impl = weak.lock();
        if (!impl) {
            failure = VexoException::cancel(options, "client closed");
            stage = Stage::error;
        } else {
            Future<Response> refused = impl->dispatch(record, response);
            impl.reset();
            try {
                if (!refused.valid()) {
                    auto arriving = record->arrival();
                    co_await arriving;
                } else {
                    auto arriving = std::move(refused).into(response);
                    co_await arriving;
                }
                later = true;
                stage = Stage::response;
                // The transfer is done with them: they go on with its answer.
                if (record->optionsForAnswer) {
                    response->requestOptions = std::move(record->options);
                    current = &response->requestOptions;
                }
            } catch (const VexoException& e) {
                failure = e;
                stage = Stage::error;
            } catch (...) {
                failure = VexoException::unknown(*current, std::current_exception());
                stage = Stage::error;
            }
        }
    }

    if (stage == Stage::response) {
        for (const auto& step : chain) {
            ResponseStep s;
            try {
                if (step->passResponse(*response)) continue;
                if (current == &response->requestOptions) {
                    held = response->requestOptions;
                    current = &*held;
                }
                // Each step hands the answer on (or ends with one of its own).
                auto pendingStep = step->onResponse(std::move(*response));
                if (!pendingStep.takeSoleAnswer(s)) {
                s = co_await std::move(pendingStep);
                later = true;
            }
            } catch (const VexoException& e) {
                failure = e;
            } catch (...) {
                failure = VexoException::unknown(*current, std::current_exception(), "response step failed");
            }
            if (failure) {
                stage = Stage::error;
                break;
            }
            if (s.kind == ResponseStep::Kind::next) {
                response = std::move(*s.response);
                continue;
            }
            if (s.kind == ResponseStep::Kind::resolve) {
                if (!later) {
                    auto turn = makeReadyFuture();
                    co_await std::move(turn);
                }
                out.emplaceValue(std::move(*s.response));
                co_return;
            }
            if (!s.callFollowing) throw std::move(*s.error);
            failure = std::move(*s.error);
            stage = Stage::error;
            break;
        }
        if (stage == Stage::response) {
            if (!later) {
                auto turn = makeReadyFuture();
                co_await std::move(turn);
            }
            out.completeHeld();
            co_return;
        }
    }

    for (const auto& step : chain) {
        ErrorStep s;
        try {
            auto pendingStep = step->onError(*failure);
            if (!pendingStep.takeSoleAnswer(s)) {
                s = co_await std::move(pendingStep);
                later = true;
            }
        } catch (const VexoException&) {
            throw;
        } catch (...) {
            throw VexoException::unknown(failure->requestOptions, std::current_exception(), "error step failed");
        }
        if (s.kind == ErrorStep::Kind::next) {
            failure = std::move(*s.error);
            continue;
        }
        if (s.kind == ErrorStep::Kind::resolve) {
            if (!later) {
                auto turn = makeReadyFuture();
                co_await std::move(turn);
            }
            out.emplaceValue(std::move(*s.response));
            co_return;
        }
        throw std::move(*s.error);
    }
    throw std::move(*failure);
}

}  // namespace

Vexo::Vexo(BaseOptions options) : impl_(std::make_shared<Impl>(std::move(options))) {}
Vexo::~Vexo() = default;

std::shared_ptr<Vexo> Vexo::create(BaseOptions options) {
    return std::shared_ptr<Vexo>(new Vexo(std::move(options)));
}

BaseOptions& Vexo::options() { return impl_->options; }
const BaseOptions& Vexo::options() const { return impl_->options; }
std::vector<std::shared_ptr<Interceptor>>& Vexo::interceptors() { return impl_->interceptors; }

RequestOptions Vexo::compose(std::string method, std::string path, RequestData data, QueryParameters query,
                             const Options& o, std::optional<CancelToken> cancelToken, ProgressCallback onSendProgress,
                             ProgressCallback onReceiveProgress) const {
    const BaseOptions& b = impl_->options;
    RequestOptions r;
    r.method = o.method.value_or(std::move(method));
    r.baseUrl = b.baseUrl;
    r.path = std::move(path);
    r.queryParameters = std::move(query);
    r.data = std::move(data);
    // Room for the call's fields and the few a session step adds, so the
    // list is not grown again on the way out.
    r.headers.reserve(b.headers.size() + o.headers.size() + 4);
    r.headers = b.headers;
    r.headers.merge(o.headers);
    // An empty value in the call's headers takes the client's default away.
    for (const auto& [name, value] : o.headers)
        if (value.empty()) r.headers.remove(name);
    if (o.contentType) r.headers.assign("Content-Type", *o.contentType);
    r.extra = b.extra;
    for (const auto& [k, v] : o.extra) r.extra[k] = v;
    r.responseType = o.responseType.value_or(b.responseType);
    r.validateStatus = o.validateStatus ? o.validateStatus : b.validateStatus;
    r.timeouts = b.timeouts;
    if (o.connectTimeout) r.timeouts.connect = *o.connectTimeout;
    if (o.sendTimeout) r.timeouts.send = *o.sendTimeout;
    if (o.receiveTimeout) r.timeouts.receive = *o.receiveTimeout;
    r.followRedirects = o.followRedirects.value_or(b.followRedirects);
    r.maxRedirects = o.maxRedirects.value_or(b.maxRedirects);
    r.cancelToken = std::move(cancelToken);
    r.onSendProgress = std::move(onSendProgress);
    r.onReceiveProgress = std::move(onReceiveProgress);
    r.trustedRootsFile = b.trustedRootsFile;
    r.wire = http_detail::composeWire(b, o);
    return r;
}

Future<Response> Vexo::fetch(RequestOptions options) {
    Promise<Response> out;
    runChain(impl_, impl_->chain(), std::make_shared<Impl::Pending>(std::move(options)), out);
    return out.future();
}

Future<Response> Vexo::request(std::string method, std::string path, RequestData data, QueryParameters query,
                               Options options, std::optional<CancelToken> cancelToken,
                               ProgressCallback onSendProgress, ProgressCallback onReceiveProgress) {
    return fetch(compose(std::move(method), std::move(path), std::move(data), std::move(query), options,
                         std::move(cancelToken), std::move(onSendProgress), std::move(onReceiveProgress)));
}

// Straight to compose, as request() does: the call's arguments are not
// handed through one more layer of parameters on their way.
Future<Response> Vexo::get(std::string path, QueryParameters query, Options options,
                           std::optional<CancelToken> cancelToken, ProgressCallback onReceiveProgress) {
    return fetch(compose("GET", std::move(path), {}, std::move(query), options, std::move(cancelToken), {},
                         std::move(onReceiveProgress)));
}

#define QUORVANE_VEXO_METHOD(fn, verb)                                                                        \
    Future<Response> Vexo::fn(std::string path, RequestData data, QueryParameters query, Options options,       \
                              std::optional<CancelToken> cancelToken, ProgressCallback onSendProgress,          \
                              ProgressCallback onReceiveProgress) {                                             \
        return fetch(compose(verb, std::move(path), std::move(data), std::move(query), options,                 \
                             std::move(cancelToken), std::move(onSendProgress), std::move(onReceiveProgress))); \
    }
QUORVANE_VEXO_METHOD(post, "POST")
QUORVANE_VEXO_METHOD(put, "PUT")
QUORVANE_VEXO_METHOD(patch, "PATCH")
QUORVANE_VEXO_METHOD(del, "DELETE")
#undef QUORVANE_VEXO_METHOD

void Vexo::close(const std::string& reason) { impl_->closeAll(reason); }

}  // namespace platform
