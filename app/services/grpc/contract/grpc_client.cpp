#include "app/services/grpc/contract/grpc_client.h"

#include <cctype>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "app/services/grpc/contract/grpc_cancelled_error.h"
#include "app/services/grpc/contract/grpc_native.h"
#include "platform/base/ascii.h"

namespace quorvane {

namespace {

namespace native = grpcnative;

std::exception_ptr statusError(const native::Status& status) {
    return std::make_exception_ptr(
        GrpcStatusError(static_cast<GrpcStatusCode>(status.code), status.message, status.details));
}

native::CallSpec callSpec(const GrpcCall& call) {
    native::CallSpec spec;
    spec.method = std::string(call.method.path);
    spec.request = call.request;
    // Header names travel lower-case; grpc++ refuses others.
    for (const auto& [key, value] : call.metadata) spec.metadata.emplace_back(platform::asciiLower(key), value);
    spec.deadline = call.deadline;
    return spec;
}

// Without the module no channel was made here, but a caller may hold one
// made elsewhere.
std::exception_ptr noModuleError() {
    return std::make_exception_ptr(
        GrpcStatusError(GrpcStatusCode::unavailable, "gRPC is not available: " + native::grpcBackendError()));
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
        if (auto o = owner.lock()) o->cancelCall();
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

// Why a call cannot start at all: no channel, a token that already fired,
// or grpc++ missing. Null when it can.
std::exception_ptr refusalBeforeStart(const std::shared_ptr<grpc::Channel>& channel, const GrpcCall& call) {
    if (!channel) return std::make_exception_ptr(noGrpcChannelError());
    if (call.cancelToken && call.cancelToken->isCancelled())
        return std::make_exception_ptr(GrpcCancelledError(call.cancelToken->reason().value_or("cancelled")));
    if (!native::grpcBackend()) return noModuleError();
    return nullptr;
}

// What the loop keeps of a call in flight: the call itself (its token and
// listener) and the handle that cancels it while gRPC holds it.
struct CallState {
    LoopHandle loop = LoopHandle::current();
    GrpcCall call;
    int listener = 0;
    std::weak_ptr<native::Call> handle;

    void cancelCall() {
        if (auto h = handle.lock()) h->cancel();
    }
};

// Takes the call over: the request goes to gRPC, the rest stays here.
template <class State>
native::CallSpec adopt(State& state, const std::shared_ptr<State>& owner, GrpcCall call) {
    native::CallSpec spec = callSpec(call);
    state.call = std::move(call);
    state.call.request.clear();
    state.listener = listenForCancel(state.call, std::weak_ptr<State>(owner));
    return spec;
}

platform::Future<GrpcReply> startUnaryCall(const std::shared_ptr<grpc::Channel>& channel, GrpcCall call) {
    auto& loop = platform::EventLoop::current();
    platform::Promise<GrpcReply> promise(loop);
    auto future = promise.future();
    if (std::exception_ptr refusal = refusalBeforeStart(channel, call)) {
        promise.setError(refusal);
        return future;
    }

    struct State : CallState {
        platform::Promise<GrpcReply> promise;
    };
    auto state = std::make_shared<State>();
    state->promise = std::move(promise);
    native::CallSpec spec = adopt(*state, state, std::move(call));

    loop.beginExternalWork();
    // The answer comes on a gRPC thread; only the loop completes the promise.
    // The call's gRPC objects go to the loop too: they may hold the last
    // reference to the channel, which must not be destroyed on gRPC's own
    // callback threads.
    state->handle = native::grpcBackend()->startUnary(
        channel, std::move(spec),
        [state](native::Status status, std::unique_ptr<native::ReplyPieces> body, std::shared_ptr<void> keep) mutable {
            std::exception_ptr error;
            if (status.code != 0) {
                error = statusError(status);
                body.reset();
            }
            // Through the link: an answer after the loop is gone never
            // reaches freed memory.
            const LoopHandle loop = state->loop;
            postToLoop(loop, [state = std::move(state), keep = std::move(keep), body = std::move(body),
                              error]() mutable {
                auto promise = std::move(state->promise);
                error = outcomeError(state->call, state->listener, std::move(error));
                keep.reset();
                state.reset();
                if (error)
                    promise.setError(error);
                else
                    promise.setValue(GrpcReply(std::move(body)));
            });
            loop.link->endWork();
        });
    return future;
}

platform::Stream<std::string> startServerStreamingCall(const std::shared_ptr<grpc::Channel>& channel, GrpcCall call) {
    auto sink = std::make_shared<platform::StreamController<std::string>>(
        platform::StreamController<std::string>::Kind::single);
    auto stream = sink->stream();
    if (std::exception_ptr refusal = refusalBeforeStart(channel, call)) {
        sink->addError(refusal);
        sink->close();
        return stream;
    }

    struct State : CallState {
        std::shared_ptr<platform::StreamController<std::string>> sink;
    };
    auto state = std::make_shared<State>();
    state->sink = sink;
    native::CallSpec spec = adopt(*state, state, std::move(call));
    std::weak_ptr<State> weak = state;
    sink->setOnCancel([weak]() {
        if (auto s = weak.lock()) s->cancelCall();
    });

    platform::EventLoop::current().beginExternalWork();
    // Frames keep their order: each is queued on gRPC's thread as it is
    // read, and the end is posted after the last. Frames read before the
    // loop took the ones queued earlier join them, so a burst costs the loop
    // one task, not one per frame.
    struct FrameQueue {
        std::mutex mutex;
        std::vector<std::string> frames;
        bool posted = false;
    };
    auto queue = std::make_shared<FrameQueue>();
    auto onFrame = [sink, queue, loop = state->loop](std::string frame) {
        {
            std::lock_guard<std::mutex> lock(queue->mutex);
            queue->frames.push_back(std::move(frame));
            if (queue->posted) return;
            queue->posted = true;
        }
        postToLoop(loop, [sink, queue]() {
            std::vector<std::string> frames;
            {
                std::lock_guard<std::mutex> lock(queue->mutex);
                frames.swap(queue->frames);
                queue->posted = false;
            }
            for (auto& f : frames) sink->add(std::move(f));
        });
    };
    auto onDone = [state](native::Status status, std::shared_ptr<void> keep) mutable {
        std::exception_ptr error;
        if (status.code != 0) error = statusError(status);
        const LoopHandle loop = state->loop;
        // The call itself is released on the loop: it may hold the last
        // reference to the channel, which must not be destroyed on gRPC's
        // callback threads.
        postToLoop(loop, [state = std::move(state), error, keep = std::move(keep)]() mutable {
            error = outcomeError(state->call, state->listener, std::move(error));
            auto sink = state->sink;
            if (error) sink->addError(error);
            sink->close();
            sink->setOnCancel(nullptr);
            keep.reset();
            state.reset();
        });
        loop.link->endWork();
    };
    state->handle =
        native::grpcBackend()->startServerStreaming(channel, std::move(spec), std::move(onFrame), std::move(onDone));
    return stream;
}

// The chain outlives the client that started a call: an interceptor may call
// on (a replay) after the client is gone.
struct Chain {
    std::shared_ptr<grpc::Channel> channel;
    GrpcInterceptors interceptors;
};

platform::Future<GrpcReply> invokeUnary(std::shared_ptr<const Chain> chain, std::size_t index, GrpcCall call) {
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

platform::Future<GrpcReply> GrpcClient::callUnary(const MethodDescriptor& method, std::string request,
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
