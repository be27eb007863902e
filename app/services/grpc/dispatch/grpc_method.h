#pragma once
// gRPC method functions: a repository that can use gRPC gets one function
// per backend method instead of a service client. Each call looks up the
// channel holder of the container at that moment and asks it for the
// service's client (deadline, metadata, interceptors); without a channel
// (no endpoint, or closed) the call fails at once and nothing is sent.
// Repositories call them only when their area's mode selects gRPC.
#include <functional>
#include <memory>
#include <optional>

#include "app/services/grpc/contract/call_options.h"
#include "app/services/grpc/contract/grpc_status_error.h"
#include "app/services/grpc/transport/grpc_channels.h"
#include "platform/async/future.h"
#include "platform/state/provider.h"

namespace quorvane {

template <class Request, class Response>
using GrpcMethodFunction = std::function<platform::Future<Response>(Request)>;

template <class Client>
using GrpcClientGetter = std::function<std::optional<Client>()>;

// The service client of the container's holder at each call, or none. A
// repository may outlive its provider: then the holder it was built with
// answers, for as long as the container keeps it.
template <class Client>
GrpcClientGetter<Client> grpcClientGetter(const platform::Ref& ref) {
    std::weak_ptr<GrpcChannels> built = ref.read(grpcChannelsProvider);
    return [ref, built]() -> std::optional<Client> {
        std::shared_ptr<GrpcChannels> channels = ref.mounted() ? ref.read(grpcChannelsProvider) : built.lock();
        if (!channels) return std::nullopt;
        return channels->template client<Client>();
    };
}

// One method of `Client`, e.g. grpcMethod(ref, &LocationServiceClient::listLocations).
template <class Client, class Request, class Response>
GrpcMethodFunction<Request, Response> grpcMethod(
    const platform::Ref& ref, platform::Future<Response> (Client::*method)(const Request&, const CallOptions&) const) {
    GrpcClientGetter<Client> client = grpcClientGetter<Client>(ref);
    return [client, method](Request request) -> platform::Future<Response> {
        std::optional<Client> service = client();
        if (!service) return platform::Future<Response>::failed(std::make_exception_ptr(noGrpcChannelError()));
        return ((*service).*method)(request, CallOptions{});
    };
}

}  // namespace quorvane
