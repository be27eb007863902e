#pragma once
// Options of one gRPC call: a time-out (the call's deadline), request
// metadata and a cancel token. A client's defaults are merged under the options of each call.
#include <chrono>
#include <map>
#include <optional>
#include <string>

#include "platform/async/cancel_token.h"

namespace quorvane {

using CallMetadata = std::map<std::string, std::string>;

struct CallOptions {
    std::optional<std::chrono::milliseconds> timeout;
    CallMetadata metadata;
    // Its cancellation cancels the call; the caller sees GrpcCancelledError.
    std::optional<platform::CancelToken> cancelToken;

    bool operator==(const CallOptions&) const = default;
};

// The call's time-out replaces the default one; the metadata maps are
// joined, the call's value winning for the same key.
CallOptions mergeCallOptions(const CallOptions& defaults, const CallOptions& call);

}  // namespace quorvane
