#include "app/services/grpc/transport/grpc_auth_interceptor.h"

#include <chrono>
#include <exception>

#include "app/api/rest_session_hooks.h"
#include "app/api/session_expired_exception.h"
#include "app/api/vexo_instance.h"
#include "app/services/grpc/contract/grpc_status_error.h"
#include "app/services/grpc/dispatch/grpc_shadow_call.h"
#include "platform/async/best_effort.h"
#include "platform/state/providers.h"

namespace quorvane {

namespace {

using Parts = GrpcAuthInterceptor::Parts;

std::optional<std::string> tokenOf(const Parts& parts) {
    if (!parts.auth.token) return std::nullopt;
    auto token = parts.auth.token();
    if (!token || token->empty()) return std::nullopt;
    return token;
}

std::uint64_t generationOf(const Parts& parts) { return parts.generation ? parts.generation() : 0; }

GrpcCall withBearer(GrpcCall call, const std::optional<std::string>& token) {
    if (token) call.metadata["authorization"] = "Bearer " + *token;
    return call;
}

bool isUnauthenticated(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const GrpcStatusError& status) {
        return status.code() == GrpcStatusCode::unauthenticated;
    } catch (...) {
        return false;
    }
}

[[noreturn]] void endSession(const Parts& parts, GrpcSessionEndReason reason, const std::string& path) {
    if (parts.onSessionEnd) {
        platform::bestEffort("grpc session end", [&] { parts.onSessionEnd(reason); });
    }
    throw SessionExpiredException(path);
}

// The time a call's deadline leaves it, measured from when it began on the
// loop's clock. None: the call has no deadline.
struct CallClock {
    platform::EventLoop* loop;
    platform::MonoTime started;
    std::optional<platform::Duration> timeout;
};

platform::Future<GrpcReply> refreshAndReplay(std::shared_ptr<const Parts> parts, platform::Future<GrpcReply> first,
                                               GrpcCall call, GrpcClientInterceptor::UnaryInvoker next,
                                               CallClock clock, std::uint64_t generation) {
    std::exception_ptr failure;
    try {
        GrpcReply answer = co_await std::move(first);
        co_return answer;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!isUnauthenticated(failure)) std::rethrow_exception(failure);

    const std::string path(call.method.path);
    // A call that outlived its session is not refreshed, replayed under
    // another session's token, or allowed to end a newer session.
    if (generationOf(*parts) != generation) throw SessionExpiredException(path);

    bool refreshed = false;
    if (parts->auth.refresh) {
        try {
            auto pendingRefreshed = parts->auth.refresh();
            refreshed = co_await std::move(pendingRefreshed);
        } catch (...) {
            refreshed = false;
        }
    }
    if (generationOf(*parts) != generation) throw SessionExpiredException(path);

    if (!refreshed) {
        if (parts->auth.refreshUnavailable && parts->auth.refreshUnavailable())
            throw GrpcStatusError(GrpcStatusCode::unavailable, "token refresh unavailable");
        endSession(*parts, GrpcSessionEndReason::refreshFailed, path);
    }
    auto token = tokenOf(*parts);
    if (!token) endSession(*parts, GrpcSessionEndReason::noTokenAfterRefresh, path);

    if (clock.timeout) {
        platform::Duration remaining = *clock.timeout - (clock.loop->now() - clock.started);
        if (remaining <= platform::Duration::zero())
            throw GrpcStatusError(GrpcStatusCode::deadlineExceeded, "Deadline exceeded");
        call.deadline = std::chrono::system_clock::now() + remaining;
    }
    // Not wrapped again: a second UNAUTHENTICATED reaches the caller.
    auto pendingAnswer = next(withBearer(std::move(call), token));
    GrpcReply answer = co_await std::move(pendingAnswer);
    co_return answer;
}

}  // namespace

GrpcAuthInterceptor::GrpcAuthInterceptor(RealtimeAuth auth, SessionEndHandler onSessionEnd,
                                         SessionGeneration generation, SessionToken sessionToken)
    : parts_(std::make_shared<const Parts>(
          Parts{std::move(auth), std::move(onSessionEnd), std::move(generation), std::move(sessionToken)})) {}

namespace {

// The call's own token joined with its session's: the end of the session
// cancels the call too. Answers the listener to remove once the call ended.
std::function<void()> joinSession(GrpcCall& call, const GrpcAuthInterceptor::SessionToken& sessionToken) {
    if (!sessionToken) return [] {};
    platform::CancelToken session = sessionToken();
    platform::CancelToken joined;
    int ownListener = 0;
    std::optional<platform::CancelToken> own = call.cancelToken;
    if (own) ownListener = own->onCancel([joined](const std::string& reason) mutable { joined.cancel(reason); });
    int sessionListener = session.onCancel([joined](const std::string& reason) mutable { joined.cancel(reason); });
    call.cancelToken = joined;
    return [session, sessionListener, own, ownListener] {
        session.removeListener(sessionListener);
        if (own) own->removeListener(ownListener);
    };
}

}  // namespace

platform::Future<GrpcReply> GrpcAuthInterceptor::interceptUnary(GrpcCall call, const UnaryInvoker& next) {
    std::function<void()> leave = joinSession(call, parts_->sessionToken);
    platform::Future<GrpcReply> answer = intercept(std::move(call), next);
    return answer.whenComplete([leave] { leave(); });
}

platform::Future<GrpcReply> GrpcAuthInterceptor::intercept(GrpcCall call, const UnaryInvoker& next) {
    auto token = tokenOf(*parts_);
    auto& loop = platform::EventLoop::current();
    CallClock clock{&loop, loop.now(), std::nullopt};
    if (call.deadline)
        clock.timeout = std::chrono::duration_cast<platform::Duration>(*call.deadline - std::chrono::system_clock::now());
    std::uint64_t generation = generationOf(*parts_);

    platform::Future<GrpcReply> first = next(withBearer(call, token));
    if (!token) return first;
    if (inGrpcShadowCall()) return first;
    return refreshAndReplay(parts_, std::move(first), std::move(call), next, clock, generation);
}

platform::Stream<std::string> GrpcAuthInterceptor::interceptStreaming(GrpcCall call, const StreamInvoker& next) {
    // A stream lives until its session ends at the latest; its listener on
    // the session's token goes with that token.
    joinSession(call, parts_->sessionToken);
    return next(withBearer(std::move(call), tokenOf(*parts_)));
}

const platform::Provider<std::shared_ptr<GrpcAuthInterceptor>> grpcAuthInterceptorProvider(
    "grpcAuthInterceptorProvider",
    [](platform::Ref ref) {
        RealtimeAuth auth = ref.watch(realtimeAuthProvider);
        std::shared_ptr<const RestSessionHooks> hooks = ref.read(restSessionHooksProvider);
        auto onSessionEnd = [hooks](GrpcSessionEndReason reason) {
            if (reason == GrpcSessionEndReason::noTokenAfterRefresh && hooks->reportTokenRefreshFailure)
                hooks->reportTokenRefreshFailure(RestSessionHooks::AuthFailure::malformedResponse, 0);
            if (hooks->clearExpiredSession) hooks->clearExpiredSession();
        };
        return std::make_shared<GrpcAuthInterceptor>(std::move(auth), std::move(onSessionEnd),
                                                     hooks->sessionGeneration, hooks->sessionCancelToken);
    },
    platform::Lifetime::kept);

}  // namespace quorvane
