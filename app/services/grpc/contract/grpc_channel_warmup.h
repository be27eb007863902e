#pragma once
// The channel warm-up: a health check that only makes the shared channel
// connect early. It carries no bearer token and never reports anything.
#include <functional>
#include <memory>

#include "app/services/grpc/contract/call_options.h"
#include "platform/async/future.h"

namespace grpc {
class Channel;
}

namespace quorvane {

using GrpcChannelSource = std::function<std::shared_ptr<grpc::Channel>()>;

// Does nothing unless the member is signed in and some backend area's
// transport mode is on; then takes the shared channel from `sharedChannel`
// (none: nothing is done) and checks its health with a client that has no
// defaults and no interceptors, a 5 s time-out and the channel's default
// metadata. The answer is dropped and every failure swallowed: the future
// always completes with a value.
platform::Future<void> warmGrpcChannel(bool signedIn, bool anyAreaOn, const GrpcChannelSource& sharedChannel,
                                       const CallMetadata& channelMetadata);

}  // namespace quorvane
