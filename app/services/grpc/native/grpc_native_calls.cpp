// The gRPC module's code: channels and calls on grpc++ itself, nothing of
// the event loop. Answers go to the caller's callbacks on gRPC's threads.
#include <grpc/grpc.h>
#include <grpcpp/channel.h>
#include <grpcpp/client_context.h>
#include <grpcpp/completion_queue.h>
#include <grpcpp/create_channel.h>
#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/security/credentials.h>
#include <grpcpp/support/byte_buffer.h>
#include <grpcpp/support/channel_arguments.h>
#include <grpcpp/support/client_callback.h>

#include <thread>
#include <vector>

#include "app/services/grpc/contract/grpc_native.h"

namespace quorvane::grpcnative {

namespace {

grpc::ByteBuffer toBuffer(const std::string& bytes) {
    grpc::Slice slice(bytes);
    return grpc::ByteBuffer(&slice, 1);
}

// Empties `buffer`: each slice goes as soon as it is copied, so that a large
// answer is not held twice over while it is read.
std::string fromBuffer(grpc::ByteBuffer& buffer) {
    std::vector<grpc::Slice> slices;
    std::string out;
    if (!buffer.Dump(&slices).ok()) return out;
    out.reserve(buffer.Length());
    buffer.Clear();
    for (auto& s : slices) {
        out.append(reinterpret_cast<const char*>(s.begin()), s.size());
        s = grpc::Slice();
    }
    return out;
}

// The answer's slices taken out of gRPC's buffer as they are: nothing is
// copied here, and each slice goes once the reader moved past it.
class SlicePieces final : public ReplyPieces {
public:
    explicit SlicePieces(grpc::ByteBuffer& buffer) : size_(buffer.Length()) {
        if (!buffer.Dump(&slices_).ok()) slices_.clear();
        buffer.Clear();
    }
    std::size_t size() const override { return size_; }
    bool next(const char*& data, std::size_t& size) override {
        if (next_ > 0) slices_[next_ - 1] = grpc::Slice();
        while (next_ < slices_.size() && slices_[next_].size() == 0) ++next_;
        if (next_ >= slices_.size()) return false;
        const grpc::Slice& slice = slices_[next_++];
        data = reinterpret_cast<const char*>(slice.begin());
        size = slice.size();
        return true;
    }

private:
    std::size_t size_;
    std::vector<grpc::Slice> slices_;
    std::size_t next_ = 0;
};

Status statusOf(const grpc::Status& status) {
    return Status{static_cast<int>(status.error_code()), status.error_message(), status.error_details()};
}

void prepareContext(grpc::ClientContext& context, const CallSpec& call) {
    for (const auto& [key, value] : call.metadata) context.AddMetadata(key, value);
    if (call.deadline) context.set_deadline(*call.deadline);
}

std::shared_ptr<grpc::Channel> createChannel(const ChannelSpec& spec) {
    std::shared_ptr<grpc::ChannelCredentials> credentials;
    if (spec.tls) {
        grpc::SslCredentialsOptions ssl;
        ssl.pem_root_certs = spec.rootCertificatesPem;
        credentials = grpc::SslCredentials(ssl);
    } else {
        credentials = grpc::InsecureChannelCredentials();
    }
    grpc::ChannelArguments args;
    if (!spec.userAgentPrefix.empty()) args.SetUserAgentPrefix(spec.userAgentPrefix);
    if (spec.idleTimeoutMs) args.SetInt(GRPC_ARG_CLIENT_IDLE_TIMEOUT_MS, *spec.idleTimeoutMs);
    if (spec.minReconnectBackoffMs) args.SetInt(GRPC_ARG_MIN_RECONNECT_BACKOFF_MS, *spec.minReconnectBackoffMs);
    args.SetMaxReceiveMessageSize(spec.maxReceiveMessageBytes);
    return grpc::CreateCustomChannel(spec.target, credentials, args);
}

// Unary calls complete on one completion queue that a thread of this module
// waits on. That thread also reads the answers off the socket, so an answer
// reaches the caller's loop in one hand-over; gRPC's callback form took two
// (its poller, then its executor). Started with the first call, and kept for
// the life of the process like gRPC's own threads.
class UnaryQueue {
public:
    // What a call's tag runs once gRPC finished it.
    struct Completion {
        virtual ~Completion() = default;
        virtual void finished() = 0;
    };

    static grpc::CompletionQueue* queue() {
        static UnaryQueue* const kQueue = new UnaryQueue();  // never destroyed: its thread runs to the end
        return &kQueue->queue_;
    }

private:
    UnaryQueue() {
        std::thread([this] {
            void* tag = nullptr;
            bool ok = false;
            while (queue_.Next(&tag, &ok)) static_cast<Completion*>(tag)->finished();
        }).detach();
    }

    grpc::CompletionQueue queue_;
};

// One unary call: owned by its completion until it runs, then by whoever
// `done` hands it to.
struct UnaryCall final : Call, UnaryQueue::Completion {
    grpc::ClientContext context;
    grpc::ByteBuffer request;
    grpc::ByteBuffer response;
    grpc::Status status;
    std::unique_ptr<grpc::GenericStub> stub;
    std::unique_ptr<grpc::GenericClientAsyncResponseReader> reader;
    UnaryDone done;
    std::shared_ptr<UnaryCall> self;

    void cancel() override { context.TryCancel(); }

    void finished() override {
        std::shared_ptr<UnaryCall> call = std::move(self);
        std::unique_ptr<ReplyPieces> body;
        if (status.ok()) body = std::make_unique<SlicePieces>(response);
        // Out of the call first: the call may be gone, released elsewhere,
        // before `done` returns.
        UnaryDone handOn = std::move(done);
        handOn(statusOf(status), std::move(body), std::move(call));
    }
};

std::weak_ptr<Call> startUnary(const std::shared_ptr<grpc::Channel>& channel, CallSpec spec, UnaryDone done) {
    auto call = std::make_shared<UnaryCall>();
    call->request = toBuffer(spec.request);
    call->stub = std::make_unique<grpc::GenericStub>(channel);
    call->done = std::move(done);
    prepareContext(call->context, spec);
    std::weak_ptr<Call> handle = call;
    UnaryCall* raw = call.get();
    raw->self = std::move(call);
    raw->reader = raw->stub->PrepareUnaryCall(&raw->context, spec.method, raw->request, UnaryQueue::queue());
    raw->reader->StartCall();
    raw->reader->Finish(&raw->response, &raw->status, static_cast<UnaryQueue::Completion*>(raw));
    return handle;
}

// One server-streaming call. It owns itself from the start until gRPC
// reports the end, then hands itself to `onDone`.
class StreamCall final : public Call, public grpc::ClientBidiReactor<grpc::ByteBuffer, grpc::ByteBuffer> {
public:
    static std::weak_ptr<Call> start(const std::shared_ptr<grpc::Channel>& channel, CallSpec spec, FrameRead onFrame,
                                     StreamDone onDone) {
        auto self = std::shared_ptr<StreamCall>(new StreamCall(std::move(onFrame), std::move(onDone)));
        self->self_ = self;
        self->request_ = toBuffer(spec.request);
        prepareContext(self->context_, spec);
        std::weak_ptr<Call> handle = self;
        grpc::GenericStub stub(channel);
        stub.PrepareBidiStreamingCall(&self->context_, spec.method, grpc::StubOptions(), self.get());
        self->StartWriteLast(&self->request_, grpc::WriteOptions());
        self->StartRead(&self->response_);
        self->StartCall();
        return handle;
    }

    void cancel() override { context_.TryCancel(); }

    void OnReadDone(bool ok) override {
        if (!ok) return;  // the stream ended; OnDone follows
        onFrame_(fromBuffer(response_));
        StartRead(&response_);
    }

    void OnDone(const grpc::Status& status) override {
        // Nothing of this object is touched once it is handed on.
        StreamDone onDone = std::move(onDone_);
        std::shared_ptr<StreamCall> keep = std::move(self_);
        onDone(statusOf(status), std::move(keep));
    }

private:
    StreamCall(FrameRead onFrame, StreamDone onDone) : onFrame_(std::move(onFrame)), onDone_(std::move(onDone)) {}

    FrameRead onFrame_;
    StreamDone onDone_;
    grpc::ClientContext context_;
    grpc::ByteBuffer request_;
    grpc::ByteBuffer response_;
    std::shared_ptr<StreamCall> self_;
};

std::weak_ptr<Call> startServerStreaming(const std::shared_ptr<grpc::Channel>& channel, CallSpec spec,
                                         FrameRead onFrame, StreamDone onDone) {
    return StreamCall::start(channel, std::move(spec), std::move(onFrame), std::move(onDone));
}

const GrpcBackend kBackend{
    kGrpcBackendVersion, sizeof(GrpcBackend), createChannel, startUnary, startServerStreaming,
};

}  // namespace

}  // namespace quorvane::grpcnative

extern "C" __attribute__((visibility("default"))) const quorvane::grpcnative::GrpcBackend* quorvane_grpc_backend() {
    return &quorvane::grpcnative::kBackend;
}
