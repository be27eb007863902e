#pragma once
// A gRPC server stream fed by an area (server_stream.h): the handler of a
// server-streaming method hands its call to serveStream, which checks the
// method's policy, lets the area open the stream under the store's lock and
// then sends what the area writes, without the lock, until the stream is
// over. A client that goes cancels the stream; one that reads slowly holds
// the writes back (the queue is bounded and each send waits for the
// transport's flow control). Each open stream holds a slot of its member's
// (StreamSlots); a member who holds their share is refused
// RESOURCE_EXHAUSTED before the area opens anything.
#include "devserver/server/grpc_services.h"
#include "devserver/server/server_stream.h"
#include "devserver/server/stream_slots.h"

#include <grpcpp/server_context.h>
#include <grpcpp/support/status.h>
#include <grpcpp/support/sync_stream.h>

#include <chrono>
#include <functional>
#include <memory>

namespace quorvane::devserver {

// How often a stream with nothing to send looks whether its client is gone.
inline constexpr std::chrono::milliseconds kGrpcStreamPoll{50};

template <class Response>
using GrpcStreamOpener = std::function<grpc::Status(const GrpcCall& call, const std::shared_ptr<ServerStream<Response>>& stream)>;

// Runs a call of the server-streaming `method`: a refused call ends with the
// refusal, and `open` may refuse too; otherwise the call lasts as long as
// the stream. At most `capacity` messages wait unsent. A kind of stream with
// limits of its own names its `slots`; none: the services' own.
template <class Response>
grpc::Status serveStream(const GrpcServices& services, grpc::ServerContext* context, const std::string& method,
                         const std::map<std::string, std::string>& params, grpc::ServerWriter<Response>* writer,
                         const GrpcStreamOpener<Response>& open, std::size_t capacity = 16,
                         StreamSlots* slots = nullptr) {
    auto stream = std::make_shared<ServerStream<Response>>(capacity);
    // Held until the call ends; taken before the area opens anything.
    std::shared_ptr<StreamSlots::Slot> slot;
    grpc::Status opened = services.run(context, method, params, [&](const GrpcCall& call) {
        StreamSlots::Claim claim = (slots ? *slots : services.streamSlots()).take(call.memberId);
        if (!claim) {
            return grpc::Status(grpc::StatusCode::RESOURCE_EXHAUSTED,
                                claim.refusal == StreamSlots::Refusal::memberFull
                                    ? "You have too many streams open; close one and try again."
                                    : "Too many streams are open; try again later.");
        }
        slot = std::move(claim.slot);
        return open(call, stream);
    });
    if (!opened.ok()) {
        stream->cancel();
        return opened;
    }
    services.openStreams().add(stream);
    Response message;
    for (;;) {
        const auto next = stream->take(message, kGrpcStreamPoll);
        if (next == ServerStream<Response>::Next::end) break;
        if (context->IsCancelled()) {
            stream->cancel();
            return grpc::Status::CANCELLED;
        }
        if (next == ServerStream<Response>::Next::message && !writer->Write(message)) {
            stream->cancel();
            return grpc::Status::CANCELLED;
        }
    }
    return grpc::Status::OK;
}

}  // namespace quorvane::devserver
