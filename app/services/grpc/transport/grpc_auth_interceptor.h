#pragma once
// The bearer layer of every call on the shared channel: the member's token
// on each call and, for unary calls, one token refresh and one replay within
// what is left of the deadline when the backend answers UNAUTHENTICATED, or
// the end of the session when the refresh is refused. Calls that only
// shadow a REST call never refresh and never end the session.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/api/realtime_auth.h"
#include "app/services/grpc/contract/grpc_client_interceptor.h"
#include "platform/state/provider_types.h"

namespace quorvane {

enum class GrpcSessionEndReason {
    refreshFailed,        // the refresh answered false or failed
    noTokenAfterRefresh,  // the refresh answered true, yet no token is stored
};

class GrpcAuthInterceptor : public GrpcClientInterceptor {
public:
    using SessionEndHandler = std::function<void(GrpcSessionEndReason)>;
    // Changes at every sign-in and session end.
    using SessionGeneration = std::function<std::uint64_t()>;
    // The current session's token, cancelled when the session ends: every
    // call and stream is cancelled with it.
    using SessionToken = std::function<platform::CancelToken()>;

    GrpcAuthInterceptor(RealtimeAuth auth, SessionEndHandler onSessionEnd, SessionGeneration generation = {},
                        SessionToken sessionToken = {});

    // The first attempt with the bearer. On UNAUTHENTICATED: a refresh; when
    // the backend was unavailable for it, UNAVAILABLE "token refresh
    // unavailable"; when refused or when no token follows, the session ends
    // and the call fails with SessionExpiredException; with no time left,
    // DEADLINE_EXCEEDED "Deadline exceeded"; otherwise the one replay with the
    // new bearer, whose outcome reaches the caller unchanged.
    platform::Future<GrpcReply> interceptUnary(GrpcCall call, const UnaryInvoker& next) override;
    // The bearer only: streams are never refreshed or replayed.
    platform::Stream<std::string> interceptStreaming(GrpcCall call, const StreamInvoker& next) override;

    struct Parts {
        RealtimeAuth auth;
        SessionEndHandler onSessionEnd;
        SessionGeneration generation;
        SessionToken sessionToken;
    };

private:
    // The bearer, the refresh and the replay of one unary call.
    platform::Future<GrpcReply> intercept(GrpcCall call, const UnaryInvoker& next);
    std::shared_ptr<const Parts> parts_;
};

// The interceptor over `realtimeAuthProvider` (watched) and the session
// hooks: a session end without a token after the refresh is reported as a
// malformed refresh answer, then the expired session is cleared. Kept alive.
extern const platform::Provider<std::shared_ptr<GrpcAuthInterceptor>> grpcAuthInterceptorProvider;

}  // namespace quorvane
