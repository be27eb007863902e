#pragma once
// Client interceptors see every unary and streaming call of a client, in list
// order, and may add metadata or wrap the call (retry it, map its failure).
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/grpc/contract/call_options.h"
#include "app/services/grpc/contract/grpc_reply.h"
#include "app/services/grpc/contract/method_descriptor.h"
#include "platform/async/future.h"
#include "platform/async/stream.h"

namespace quorvane {

// One call as it travels through the interceptors. The deadline is fixed when
// the call starts, so a replay runs with what is left of it.
struct GrpcCall {
    MethodDescriptor method;
    std::string request;  // the encoded request message
    CallMetadata metadata;
    std::optional<std::chrono::system_clock::time_point> deadline;
    std::optional<platform::CancelToken> cancelToken;
};

class GrpcClientInterceptor {
public:
    using UnaryInvoker = std::function<platform::Future<GrpcReply>(GrpcCall)>;
    using StreamInvoker = std::function<platform::Stream<std::string>(GrpcCall)>;

    virtual ~GrpcClientInterceptor();

    // The default passes the call on unchanged.
    virtual platform::Future<GrpcReply> interceptUnary(GrpcCall call, const UnaryInvoker& next);
    virtual platform::Stream<std::string> interceptStreaming(GrpcCall call, const StreamInvoker& next);
};

using GrpcInterceptors = std::vector<std::shared_ptr<GrpcClientInterceptor>>;

}  // namespace quorvane
