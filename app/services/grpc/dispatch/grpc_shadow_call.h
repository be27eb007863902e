#pragma once
// The call-scoped marker of a gRPC call that only shadows a REST call. Code
// that would change the session (token refresh, session end) stays out of
// such calls.
#include <string>

#include "platform/async/call_context.h"

namespace quorvane {

inline constexpr const char* kGrpcShadowCallMarker = "quorvaneGrpcShadowCall";

// The current call context with the marker set.
inline platform::CallContext grpcShadowCallContext() {
    return platform::CallContext::current().with(kGrpcShadowCallMarker, "true");
}

// True while the current call context holds the marker with the value true.
inline bool inGrpcShadowCall() {
    auto value = platform::CallContext::current().get(kGrpcShadowCallMarker);
    return value && *value == "true";
}

}  // namespace quorvane
