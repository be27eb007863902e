#pragma once
// One health check on the shared channel as soon as a member is signed in
// and some backend area runs over gRPC, so that the member's first call
// finds the connection open.
#include <memory>

#include "platform/async/future.h"
#include "platform/state/provider_types.h"

namespace quorvane {

class GrpcChannels;

// True while the mode of at least one area is on (shadow does not count).
// Kept alive.
extern const platform::Provider<bool> grpcAnyAreaOnProvider;

// True when its latest evaluation started a warm-up: each time the pair
// (signed in, some area on) becomes true. Kept alive while the root widget
// holds it.
extern const platform::Provider<bool> grpcChannelWarmupProvider;

// One health check on the channel of `channels`, without bearer or client
// defaults, 5 s and the holder's default metadata; nothing when there is no
// channel. Completes when the check has ended, whatever its outcome.
platform::Future<void> warmGrpcChannel(std::shared_ptr<GrpcChannels> channels);

}  // namespace quorvane
