#include "app/services/grpc/contract/grpc_client_interceptor.h"

namespace quorvane {

GrpcClientInterceptor::~GrpcClientInterceptor() = default;

platform::Future<GrpcReply> GrpcClientInterceptor::interceptUnary(GrpcCall call, const UnaryInvoker& next) {
    return next(std::move(call));
}

platform::Stream<std::string> GrpcClientInterceptor::interceptStreaming(GrpcCall call, const StreamInvoker& next) {
    return next(std::move(call));
}

}  // namespace quorvane
