#include "app/services/grpc/contract/grpc_status_error.h"

namespace quorvane {

std::string_view grpcStatusCodeName(GrpcStatusCode code) {
    switch (code) {
        case GrpcStatusCode::ok:
            return "OK";
        case GrpcStatusCode::cancelled:
            return "CANCELLED";
        case GrpcStatusCode::unknown:
            return "UNKNOWN";
        case GrpcStatusCode::invalidArgument:
            return "INVALID_ARGUMENT";
        case GrpcStatusCode::deadlineExceeded:
            return "DEADLINE_EXCEEDED";
        case GrpcStatusCode::notFound:
            return "NOT_FOUND";
        case GrpcStatusCode::alreadyExists:
            return "ALREADY_EXISTS";
        case GrpcStatusCode::permissionDenied:
            return "PERMISSION_DENIED";
        case GrpcStatusCode::resourceExhausted:
            return "RESOURCE_EXHAUSTED";
        case GrpcStatusCode::failedPrecondition:
            return "FAILED_PRECONDITION";
        case GrpcStatusCode::aborted:
            return "ABORTED";
        case GrpcStatusCode::outOfRange:
            return "OUT_OF_RANGE";
        case GrpcStatusCode::unimplemented:
            return "UNIMPLEMENTED";
        case GrpcStatusCode::internal:
            return "INTERNAL";
        case GrpcStatusCode::unavailable:
            return "UNAVAILABLE";
        case GrpcStatusCode::dataLoss:
            return "DATA_LOSS";
        case GrpcStatusCode::unauthenticated:
            return "UNAUTHENTICATED";
    }
    return "UNKNOWN";
}

namespace {
std::string describe(GrpcStatusCode code, const std::string& message) {
    std::string text = "gRPC status ";
    text += grpcStatusCodeName(code);
    if (!message.empty()) {
        text += ": ";
        text += message;
    }
    return text;
}
}  // namespace

GrpcStatusError::GrpcStatusError(GrpcStatusCode code, std::string message, std::string details)
    : std::runtime_error(describe(code, message)),
      code_(code),
      message_(std::move(message)),
      details_(std::move(details)) {}

GrpcStatusError noGrpcChannelError() { return GrpcStatusError(GrpcStatusCode::unimplemented, "no gRPC channel"); }

}  // namespace quorvane
