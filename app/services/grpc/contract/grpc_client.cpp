#include "app/services/grpc/contract/grpc_client.h"

#include <grpcpp/channel.h>
#include <grpcpp/client_context.h>
#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/support/byte_buffer.h>
#include <grpcpp/support/client_callback.h>

#include <cctype>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "app/services/grpc/contract/grpc_cancelled_error.h"
#include "platform/base/ascii.h"

namespace quorvane {

namespace {

grpc::ByteBuffer toBuffer(const std::string& bytes) {
    grpc::Slice slice(bytes);
    return grpc::ByteBuffer(&slice, 1);
}

std::string fromBuffer(const grpc::ByteBuffer& buffer) {
    std::vector<grpc::Slice> slices;
    std::string out;
    if (!buffer.Dump(&slices).ok()) return out;
    out.reserve(buffer.Length());
    for (const auto& s : slices) out.append(reinterpret_cast<const char*>(s.begin()), s.size());
    return out;
}

std::exception_ptr statusError(const grpc::Status& status) {
    return std::make_exception_ptr(GrpcStatusError(static_cast<GrpcStatusCode>(status.error_code()),
                                                   status.error_message(), status.error_details()));
}

void prepareContext(grpc::ClientContext& context, const GrpcCall& call) {
    for (const auto& [key, value] : call.metadata) {
        // Header names travel lower-case; grpc++ refuses others.
        context.AddMetadata(platform::asciiLower(key), value);
    }
    if (call.deadline) context.set_deadline(*call.deadline);
}

std::mutex& orphanMutex() {
    static std::mutex mutex;
    return mutex;
}

// Never destroyed, and reachable: not a leak to a leak checker.
std::vector<std::shared_ptr<void>>& orphans() {
    static auto* kept = new std::vector<std::shared_ptr<void>>();
    return *kept;
}

// What a gRPC thread hands the loop. Run there, it releases the call's
// objects on the loop. Dropped unrun on another thread because the loop is
// gone (the process or a test is ending), it keeps them for good: gRPC's
// objects must not be destroyed on gRPC's own threads.
template <class Fn>
class OnLoopOnly {
public:
    OnLoopOnly(std::thread::id loopThread, Fn fn) : loopThread_(loopThread), fn_(std::make_unique<Fn>(std::move(fn))) {}
    OnLoopOnly(OnLoopOnly&&) noexcept = default;
    OnLoopOnly& operator=(OnLoopOnly&&) = delete;
    ~OnLoopOnly() {
        if (fn_ && std::this_thread::get_id() != loopThread_) keepForGood(std::shared_ptr<void>(std::move(fn_)));
    }
    void operator()() {
        auto fn = std::move(fn_);
        (*fn)();
    }

private:
    static void keepForGood(std::shared_ptr<void> orphan) {
        std::lock_guard<std::mutex> lock(orphanMutex());
        orphans().push_back(std::move(orphan));
    }

    std::thread::id loopThread_;
    std::unique_ptr<Fn> fn_;
};

// The loop a call was started on, as its gRPC threads reach it.
struct LoopHandle {
    std::shared_ptr<platform::EventLoop::ThreadLink> link;
    std::thread::id thread;

    static LoopHandle current() { return {platform::EventLoop::current().threadLink(), std::this_thread::get_id()}; }
};

// Posts `fn` to the call's loop, or keeps it for good when the loop is gone.
template <class Fn>
void postToLoop(const LoopHandle& loop, Fn fn) {
    loop.link->post(OnLoopOnly<Fn>(loop.thread, std::move(fn)));
}

// Cancels `context` when the call's token fires; answers the listener id, 0
// without a token.
template <class Owner>
int listenForCancel(const GrpcCall& call, std::weak_ptr<Owner> owner) {
    if (!call.cancelToken) return 0;
    return call.cancelToken->onCancel([owner](const std::string&) {
        if (auto o = owner.lock()) o->context.TryCancel();
    });
}

// The failure a finished call reports: a cancellation with the token's
// reason once the token fired, whatever the wire said.
std::exception_ptr outcomeError(const GrpcCall& call, int listener, std::exception_ptr error) {
    if (!call.cancelToken) return error;
    call.cancelToken->removeListener(listener);
    if (call.cancelToken->isCancelled())
        return std::make_exception_ptr(GrpcCancelledError(call.cancelToken->reason().value_or("cancelled")));
    return error;
}

}  // namespace

std::size_t grpcCallsKeptAfterTheirLoop() {
    std::lock_guard<std::mutex> lock(orphanMutex());
    return orphans().size();
}

namespace {

platform::Future<std::string> startUnaryCall(const std::shared_ptr<grpc::Channel>& channel, GrpcCall call) {
    auto& loop = platform::EventLoop::current();
    platform::Promise<std::string> promise(loop);
    auto future = promise.future();
    if (!channel) {
        promise.setException(noGrpcChannelError());
        return future;
    }
    if (call.cancelToken && call.cancelToken->isCancelled()) {
        promise.setException(GrpcCancelledError(call.cancelToken->reason().value_or("cancelled")));
        return future;
    }

    struct State {
        grpc::ClientContext context;
        grpc::ByteBuffer request;
        grpc::ByteBuffer response;
        std::unique_ptr<grpc::GenericStub> stub;
        platform::Promise<std::string> promise;
        LoopHandle loop;
        GrpcCall call;
        int listener = 0;
    };
    auto state = std::make_shared<State>();
    state->request = toBuffer(call.request);
    state->stub = std::make_unique<grpc::GenericStub>(channel);
    state->promise = std::move(promise);
    state->loop = LoopHandle::current();
    prepareContext(state->context, call);
    state->call = std::move(call);
    state->call.request.clear();
    state->listener = listenForCancel(state->call, std::weak_ptr<State>(state));

    loop.beginExternalWork();
    // The answer comes on a gRPC thread; only the loop completes the promise.
    // The state goes to the loop too: its context may hold the last reference
    // to the channel, and a channel must not be destroyed on gRPC's own
    // callback threads.
    state->stub->UnaryCall(&state->context, std::string(state->call.method.path), grpc::StubOptions(), &state->request,
                           &state->response, [state](grpc::Status status) mutable {
                               std::string body;
                               std::exception_ptr error;
                               if (status.ok())
                                   body = fromBuffer(state->response);
                               else
                                   error = statusError(status);
                               // Through the link: an answer after the loop is gone never
                               // reaches freed memory.
                               const LoopHandle loop = state->loop;
                               postToLoop(loop, [state = std::move(state), body = std::move(body), error]() mutable {
                                   auto promise = std::move(state->promise);
                                   error = outcomeError(state->call, state->listener, std::move(error));
                                   state.reset();
                                   if (error)
                                       promise.setError(error);
                                   else
                                       promise.setValue(std::move(body));
                               });
                               loop.link->endWork();
                           });
    return future;
}

// One server-streaming call. It owns itself from the start until gRPC reports
// the end, and is then released on the loop; the loop side holds only a weak
// handle to cancel it.
class StreamCall final : public grpc::ClientBidiReactor<grpc::ByteBuffer, grpc::ByteBuffer> {
public:
    using Sink = std::shared_ptr<platform::StreamController<std::string>>;

    static void start(const std::shared_ptr<grpc::Channel>& channel, GrpcCall call, Sink sink) {
        auto self = std::shared_ptr<StreamCall>(new StreamCall(std::move(sink)));
        self->self_ = self;
        self->request_ = toBuffer(call.request);
        prepareContext(self->context_, call);
        std::weak_ptr<StreamCall> weak = self;
        self->sink_->setOnCancel([weak]() {
            if (auto c = weak.lock()) c->context_.TryCancel();
        });
        self->call_ = std::move(call);
        self->call_.request.clear();
        if (self->call_.cancelToken) {
            self->listener_ = self->call_.cancelToken->onCancel([weak](const std::string&) {
                if (auto c = weak.lock()) c->context_.TryCancel();
            });
        }
        platform::EventLoop::current().beginExternalWork();
        grpc::GenericStub stub(channel);
        stub.PrepareBidiStreamingCall(&self->context_, std::string(self->call_.method.path), grpc::StubOptions(),
                                      self.get());
        self->StartWriteLast(&self->request_, grpc::WriteOptions());
        self->StartRead(&self->response_);
        self->StartCall();
    }

    void OnReadDone(bool ok) override {
        if (!ok) return;  // the stream ended; OnDone follows
        std::string frame = fromBuffer(response_);
        postToLoop(loop_, [sink = sink_, frame = std::move(frame)]() mutable { sink->add(std::move(frame)); });
        StartRead(&response_);
    }

    void OnDone(const grpc::Status& status) override {
        std::exception_ptr error;
        if (!status.ok()) error = statusError(status);
        const LoopHandle loop = loop_;
        // The call itself is released on the loop: its context may hold the
        // last reference to the channel, which must not be destroyed on
        // gRPC's callback threads. Nothing of this object is touched after
        // the post.
        postToLoop(loop, [sink = std::move(sink_), error, keep = std::move(self_)]() mutable {
            error = outcomeError(keep->call_, keep->listener_, std::move(error));
            if (error) sink->addError(error);
            sink->close();
            sink->setOnCancel(nullptr);
            keep.reset();
        });
        loop.link->endWork();
    }

private:
    explicit StreamCall(Sink sink) : sink_(std::move(sink)), loop_(LoopHandle::current()) {}

    Sink sink_;
    LoopHandle loop_;
    grpc::ClientContext context_;
    grpc::ByteBuffer request_;
    grpc::ByteBuffer response_;
    std::shared_ptr<StreamCall> self_;
    GrpcCall call_;
    int listener_ = 0;
};

platform::Stream<std::string> startServerStreamingCall(const std::shared_ptr<grpc::Channel>& channel, GrpcCall call) {
    auto sink = std::make_shared<platform::StreamController<std::string>>(
        platform::StreamController<std::string>::Kind::single);
    auto stream = sink->stream();
    if (!channel) {
        sink->addError(std::make_exception_ptr(noGrpcChannelError()));
        sink->close();
        return stream;
    }
    if (call.cancelToken && call.cancelToken->isCancelled()) {
        sink->addError(std::make_exception_ptr(GrpcCancelledError(call.cancelToken->reason().value_or("cancelled"))));
        sink->close();
        return stream;
    }
    StreamCall::start(channel, std::move(call), sink);
    return stream;
}

// The chain outlives the client that started a call: an interceptor may call
// on (a replay) after the client is gone.
struct Chain {
    std::shared_ptr<grpc::Channel> channel;
    GrpcInterceptors interceptors;
};

platform::Future<std::string> invokeUnary(std::shared_ptr<const Chain> chain, std::size_t index, GrpcCall call) {
    if (index >= chain->interceptors.size()) return startUnaryCall(chain->channel, std::move(call));
    GrpcClientInterceptor::UnaryInvoker next = [chain, index](GrpcCall c) {
        return invokeUnary(chain, index + 1, std::move(c));
    };
    return chain->interceptors[index]->interceptUnary(std::move(call), next);
}

platform::Stream<std::string> invokeStreaming(std::shared_ptr<const Chain> chain, std::size_t index, GrpcCall call) {
    if (index >= chain->interceptors.size()) return startServerStreamingCall(chain->channel, std::move(call));
    GrpcClientInterceptor::StreamInvoker next = [chain, index](GrpcCall c) {
        return invokeStreaming(chain, index + 1, std::move(c));
    };
    return chain->interceptors[index]->interceptStreaming(std::move(call), next);
}

GrpcCall makeCall(const MethodDescriptor& method, std::string request, const CallOptions& defaults,
                  const CallOptions& options) {
    CallOptions merged = mergeCallOptions(defaults, options);
    GrpcCall call;
    call.method = method;
    call.request = std::move(request);
    call.metadata = std::move(merged.metadata);
    if (merged.timeout) call.deadline = std::chrono::system_clock::now() + *merged.timeout;
    call.cancelToken = std::move(merged.cancelToken);
    return call;
}

}  // namespace

GrpcClient::GrpcClient(std::shared_ptr<grpc::Channel> channel, CallOptions defaultOptions,
                       GrpcInterceptors interceptors)
    : channel_(std::move(channel)), defaults_(std::move(defaultOptions)), interceptors_(std::move(interceptors)) {}

GrpcClient::GrpcClient(GrpcChannelSupplier supplier, CallOptions defaultOptions, GrpcInterceptors interceptors)
    : supplier_(std::move(supplier)), defaults_(std::move(defaultOptions)), interceptors_(std::move(interceptors)) {}

std::shared_ptr<grpc::Channel> GrpcClient::channel() const {
    if (supplier_.current) return supplier_.current();
    return channel_;
}

platform::Future<std::string> GrpcClient::callUnary(const MethodDescriptor& method, std::string request,
                                                    const CallOptions& options) const {
    auto chain = std::make_shared<const Chain>(Chain{channel(), interceptors_});
    return invokeUnary(std::move(chain), 0, makeCall(method, std::move(request), defaults_, options));
}

platform::Stream<std::string> GrpcClient::callServerStreaming(const MethodDescriptor& method, std::string request,
                                                              const CallOptions& options) const {
    auto chain = std::make_shared<const Chain>(Chain{channel(), interceptors_});
    return invokeStreaming(std::move(chain), 0, makeCall(method, std::move(request), defaults_, options));
}

GrpcStatusError GrpcClient::undecodableResponse() {
    return GrpcStatusError(GrpcStatusCode::internal, "response could not be decoded");
}

}  // namespace quorvane
