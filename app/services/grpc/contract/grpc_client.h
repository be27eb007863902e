#pragma once
// The shape every service client shares: a client channel, default call
// options and an ordered list of interceptors, and nothing else. Methods of
// the service clients encode their request, run the call through the
// interceptors and decode the response. Answers arrive on the event loop of
// the thread that made the call.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "app/services/grpc/contract/call_options.h"
#include "app/services/grpc/contract/grpc_client_interceptor.h"
#include "app/services/grpc/contract/grpc_reply.h"
#include "app/services/grpc/contract/grpc_status_error.h"
#include "app/services/grpc/contract/method_descriptor.h"
#include "platform/async/future.h"
#include "platform/async/stream.h"

namespace grpc {
class Channel;
}

namespace quorvane {

// A channel looked up at each call, so that a client kept for long follows
// the channel its holder replaced. An empty answer fails the call.
struct GrpcChannelSupplier {
    std::function<std::shared_ptr<grpc::Channel>()> current;
};

// How many finished calls found their loop gone and were kept for good
// rather than released on a gRPC thread (a process or test that ended with
// calls open).
std::size_t grpcCallsKeptAfterTheirLoop();

class GrpcClient {
public:
    explicit GrpcClient(std::shared_ptr<grpc::Channel> channel, CallOptions defaultOptions = {},
                        GrpcInterceptors interceptors = {});
    explicit GrpcClient(GrpcChannelSupplier supplier, CallOptions defaultOptions = {},
                        GrpcInterceptors interceptors = {});

    // The channel the next call goes to.
    std::shared_ptr<grpc::Channel> channel() const;
    const CallOptions& defaultOptions() const { return defaults_; }
    const GrpcInterceptors& interceptors() const { return interceptors_; }

    // A unary call on encoded messages: completes with the answer as received
    // or fails with GrpcStatusError. The call's options are merged over the
    // defaults; the deadline is fixed here.
    platform::Future<GrpcReply> callUnary(const MethodDescriptor& method, std::string request,
                                            const CallOptions& options = {}) const;
    // A server-streaming call: the request is the only message sent, then the
    // request side is closed. The stream ends with a GrpcStatusError when the
    // call fails; cancelling the subscription cancels the call.
    platform::Stream<std::string> callServerStreaming(const MethodDescriptor& method, std::string request,
                                                      const CallOptions& options = {}) const;

    // The failure of an answer that does not decode.
    static GrpcStatusError undecodableResponse();

protected:
    template <class Response, class Request>
    platform::Future<Response> unary(const MethodDescriptor& method, const Request& request,
                                     const CallOptions& options) const {
        return callUnary(method, request.SerializeAsString(), options).then([](const GrpcReply& reply) {
            Response response;
            if (!reply.readInto(response)) throw undecodableResponse();
            return response;
        });
    }

    template <class Response, class Request>
    platform::Stream<Response> serverStreaming(const MethodDescriptor& method, const Request& request,
                                               const CallOptions& options) const {
        return decodeStream<Response>(callServerStreaming(method, request.SerializeAsString(), options));
    }

private:

    // Decodes every frame; a frame that does not decode fails the stream and
    // cancels the call. The upstream listener owns the link, so it lives
    // until the call ends or the reader cancels.
    template <class Response>
    static platform::Stream<Response> decodeStream(platform::Stream<std::string> bytes) {
        struct Link {
            platform::StreamController<Response> out{platform::StreamController<Response>::Kind::single};
            platform::StreamSubscription upstream;
        };
        auto link = std::make_shared<Link>();
        std::weak_ptr<Link> weak = link;
        link->out.setOnCancel([weak]() {
            if (auto l = weak.lock()) l->upstream.cancel();
        });
        auto out = link->out.stream();
        link->upstream = bytes.listen(
            [link](const std::string& frame) {
                Response response;
                if (!response.ParseFromString(frame)) {
                    link->upstream.cancel();
                    link->out.addError(std::make_exception_ptr(undecodableResponse()));
                    link->out.close();
                    return;
                }
                link->out.add(std::move(response));
            },
            [link](std::exception_ptr error) { link->out.addError(std::move(error)); },
            [link]() { link->out.close(); });
        return out;
    }

    std::shared_ptr<grpc::Channel> channel_;
    GrpcChannelSupplier supplier_;
    CallOptions defaults_;
    GrpcInterceptors interceptors_;
};

}  // namespace quorvane
