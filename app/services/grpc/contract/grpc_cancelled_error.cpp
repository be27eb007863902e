#include "app/services/grpc/contract/grpc_cancelled_error.h"

namespace quorvane {

GrpcCancelledError::GrpcCancelledError(std::string reason)
    : GrpcStatusError(GrpcStatusCode::cancelled, "cancelled: " + reason), reason_(std::move(reason)) {}

}  // namespace quorvane
