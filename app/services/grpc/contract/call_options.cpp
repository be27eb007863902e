#include "app/services/grpc/contract/call_options.h"

namespace quorvane {

CallOptions mergeCallOptions(const CallOptions& defaults, const CallOptions& call) {
    CallOptions merged;
    merged.timeout = call.timeout ? call.timeout : defaults.timeout;
    merged.metadata = defaults.metadata;
    merged.cancelToken = call.cancelToken ? call.cancelToken : defaults.cancelToken;
    for (const auto& [key, value] : call.metadata) merged.metadata[key] = value;
    return merged;
}

}  // namespace quorvane
