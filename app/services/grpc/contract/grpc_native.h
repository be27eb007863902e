#pragma once
// The few calls into grpc++ itself, behind a table. grpc++ and the fifty-odd
// libraries it brings (abseil, re2, c-ares, upb) come in the gRPC module,
// libquorvane_grpc.so beside the application library, loaded when the first
// channel is made: a start that makes none never maps them. Programs that
// link the module's code (the test world, tools) use it without loading.
// Plain data and callbacks cross the table; the event loop, futures and
// cancel tokens stay on this side.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace grpc {
class Channel;
}

namespace quorvane::grpcnative {

inline constexpr const char* kGrpcModuleName = "libquorvane_grpc.so";
inline constexpr std::uint32_t kGrpcBackendVersion = 2;

struct ChannelSpec {
    std::string target;  // "host:port"
    bool tls = true;
    // Empty: the library's own roots.
    std::string rootCertificatesPem;
    std::string userAgentPrefix;
    std::optional<int> idleTimeoutMs;
    std::optional<int> minReconnectBackoffMs;
    // The library's 4 MiB default would fail a large evidence export.
    int maxReceiveMessageBytes = 64 * 1024 * 1024;
};

struct CallSpec {
    std::string method;   // the RPC's path
    std::string request;  // the encoded request message
    // Names in lower case, as grpc++ asks.
    std::vector<std::pair<std::string, std::string>> metadata;
    std::optional<std::chrono::system_clock::time_point> deadline;
};

struct Status {
    int code = 0;
    std::string message;
    std::string details;  // the binary grpc-status-details-bin trailer
};

// A call gRPC still holds; cancel() asks gRPC to end it.
class Call {
public:
    virtual ~Call() = default;
    virtual void cancel() = 0;
};

// A unary answer as gRPC received it, in pieces, read once: each piece is
// handed in order and released when the next is asked for, so that a large
// answer is never held twice over while it is decoded. It may be read and
// destroyed on any thread.
class ReplyPieces {
public:
    virtual ~ReplyPieces() = default;
    // The answer's length in bytes, read or not.
    virtual std::size_t size() const = 0;
    // The next piece, never empty; false after the last. The piece handed
    // before is gone.
    virtual bool next(const char*& data, std::size_t& size) = 0;
};

// These run on a thread of gRPC or of the module (unary answers). `keep`
// holds the call's gRPC objects, which may hold the last reference to the
// channel: a channel must not be destroyed on those threads, so the
// receiver releases `keep` elsewhere. A done callback is destroyed on that
// thread once it returns: what it owns it hands on before then. A failed
// call hands no pieces.
using UnaryDone =
    std::function<void(Status status, std::unique_ptr<ReplyPieces> response, std::shared_ptr<void> keep)>;
using FrameRead = std::function<void(std::string frame)>;
using StreamDone = std::function<void(Status status, std::shared_ptr<void> keep)>;

struct GrpcBackend {
    std::uint32_t version;
    std::size_t size;
    // Null when the library makes none.
    std::shared_ptr<grpc::Channel> (*createChannel)(const ChannelSpec& spec);
    // Each answers the call's handle, alive while gRPC holds the call.
    std::weak_ptr<Call> (*startUnary)(const std::shared_ptr<grpc::Channel>& channel, CallSpec call, UnaryDone done);
    // The request is the only message sent. `onFrame` runs for each answer
    // frame in order, `onDone` once after the last.
    std::weak_ptr<Call> (*startServerStreaming)(const std::shared_ptr<grpc::Channel>& channel, CallSpec call,
                                                FrameRead onFrame, StreamDone onDone);
};

// The process's table, loaded on the first call; null when the module is
// missing or does not load (said once in a developer line, kept in `why`).
const GrpcBackend* grpcBackend();
// Why the table is missing; empty when it is there.
std::string grpcBackendError();

// Where the process's table comes from: the module file the first call
// opens, or empty when the module's code is linked in.
std::string grpcModulePath();

// The table of the module file at `path`, opened now and kept open; null,
// with the reason in `error`, when it does not load or is not the module of
// this build.
const GrpcBackend* openGrpcModule(const std::string& path, std::string& error);

}  // namespace quorvane::grpcnative
