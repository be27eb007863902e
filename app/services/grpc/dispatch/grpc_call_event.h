#pragma once
// The record of one backend call that could run over REST or gRPC, and the
// interface that receives these records (the call statistics).
#include <cstdint>
#include <optional>
#include <string>

#include "app/api/grpc_remote_flags.h"

namespace quorvane {

// How a call was served. Only the value's name leaves the client.
enum class GrpcCallOutcome {
    rest,            // REST by mode
    grpc,            // gRPC succeeded
    fallback,        // gRPC was tried (or asked for REST) and REST answered
    grpcError,       // gRPC failed and the error reached the caller
    shadowMatch,     // shadow gRPC answered the same as REST
    shadowMismatch,  // shadow gRPC answered something else
    shadowError,     // shadow gRPC failed
};

const char* grpcCallOutcomeName(GrpcCallOutcome outcome);

struct GrpcCallEvent {
    GrpcArea area = GrpcArea::chat;
    std::string operation;
    GrpcCallOutcome outcome = GrpcCallOutcome::rest;
    std::optional<int> code;  // gRPC status of the gRPC error involved
    std::optional<std::int64_t> durationMs;
    std::optional<std::int64_t> shadowDurationMs;

    // "grpc chat.listChatRooms fallback code=12 ms=40"
    std::string toString() const;
    bool operator==(const GrpcCallEvent&) const = default;
};

class GrpcCallObserver {
public:
    virtual ~GrpcCallObserver();
    virtual void record(const GrpcCallEvent& event) = 0;
};

}  // namespace quorvane
