#include "app/services/grpc/dispatch/grpc_call_event.h"

namespace quorvane {

const char* grpcCallOutcomeName(GrpcCallOutcome outcome) {
    switch (outcome) {
        case GrpcCallOutcome::rest:
            return "rest";
        case GrpcCallOutcome::grpc:
            return "grpc";
        case GrpcCallOutcome::fallback:
            return "fallback";
        case GrpcCallOutcome::grpcError:
            return "grpcError";
        case GrpcCallOutcome::shadowMatch:
            return "shadowMatch";
        case GrpcCallOutcome::shadowMismatch:
            return "shadowMismatch";
        case GrpcCallOutcome::shadowError:
            return "shadowError";
    }
    return "rest";
}

std::string GrpcCallEvent::toString() const {
    std::string text = "grpc ";
    text += grpcAreaName(area);
    text += ".";
    text += operation;
    text += " ";
    text += grpcCallOutcomeName(outcome);
    if (code) text += " code=" + std::to_string(*code);
    if (durationMs) text += " ms=" + std::to_string(*durationMs);
    if (shadowDurationMs) text += " shadowMs=" + std::to_string(*shadowDurationMs);
    return text;
}

GrpcCallObserver::~GrpcCallObserver() = default;

}  // namespace quorvane
