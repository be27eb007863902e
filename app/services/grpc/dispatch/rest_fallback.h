#pragma once
// RestFallback: runs one backend call over REST or gRPC by the transport
// mode of its area. Off: REST only. Shadow (reads only): REST answers, and a
// gRPC run in the background is compared with it and recorded. On: gRPC
// first, REST again when gRPC is unimplemented, unauthenticated or (for
// reads and idempotent writes) unavailable, or when the caller's
// recoverable-error test takes an error that is not a gRPC status. Every run
// is recorded as a GrpcCallEvent.
//
// The calls are plain callables answering futures, so repositories hand in
// their REST request and their gRPC method without this file knowing either.
//
// A call belongs to the session it started in: when the session generation
// changed while gRPC ran, its answer is dropped and no REST leg is sent; the
// caller gets SessionExpiredException.
#include <concepts>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "app/api/grpc_remote_flags.h"
#include "app/api/session_expired_exception.h"
#include "app/services/grpc/dispatch/grpc_call_event.h"
#include "app/services/grpc/dispatch/grpc_shadow_call.h"
#include "platform/async/future.h"

namespace quorvane {

template <class T>
using BackendCall = std::function<platform::Future<T>()>;

// Whether an error that is not a gRPC status may be answered over REST.
using RecoverableErrorTest = std::function<bool(std::exception_ptr)>;
// The session generation; none: every call counts as of the current session.
using SessionGenerationReader = std::function<std::uint64_t()>;

template <class T>
struct ReadOptions {
    // Compares the REST result (first) with the shadow gRPC result. Without
    // it the two compare with ==, or never match when T has no ==.
    std::function<bool(const T& rest, const T& grpc)> equals;
    RecoverableErrorTest recoverableError;
};

// The status code when `error` is a GrpcStatusError; none otherwise.
std::optional<int> grpcStatusCodeOf(const std::exception_ptr& error);

// Records the events of one call under its area and operation.
class GrpcCallRecorder {
public:
    GrpcCallRecorder(std::shared_ptr<GrpcCallObserver> observer, GrpcArea area, std::string operation);
    // The code is that of `error` when it is a gRPC status.
    void operator()(GrpcCallOutcome outcome, const std::exception_ptr& error = nullptr,
                    std::optional<std::int64_t> durationMs = std::nullopt,
                    std::optional<std::int64_t> shadowDurationMs = std::nullopt) const;

private:
    std::shared_ptr<GrpcCallObserver> observer_;
    GrpcArea area_;
    std::string operation_;
};

// Whole milliseconds on the loop's monotonic clock since construction.
class CallStopwatch {
public:
    CallStopwatch();
    std::int64_t elapsedMs() const;

private:
    platform::MonoTime start_;
};

namespace rest_fallback_detail {

// What follows a failed gRPC attempt in mode on.
enum class AfterGrpcFailure {
    restWithCause,  // fall back, the event keeps the gRPC error's code
    restNoCause,    // fall back for an error the caller's test took
    fail,           // record and rethrow
};
AfterGrpcFailure decideAfterGrpcFailure(const std::exception_ptr& failure, bool idempotent,
                                        const RecoverableErrorTest& recoverableError);

// A call whose synchronous throw becomes a failed future.
template <class T>
platform::Future<T> start(const BackendCall<T>& call) {
    try {
        return call();
    } catch (...) {
        return platform::Future<T>::failed(std::current_exception());
    }
}

template <class T>
bool sameResult(const T& rest, const T& grpc, const std::function<bool(const T&, const T&)>& equals) {
    if (equals) return equals(rest, grpc);
    if constexpr (std::equality_comparable<T>)
        return rest == grpc;
    else
        return false;
}

template <class T>
platform::Future<T> timedRest(GrpcCallRecorder record, BackendCall<T> rest, GrpcCallOutcome outcome,
                              std::exception_ptr cause) {
    CallStopwatch watch;
    std::exception_ptr failure;
    if constexpr (std::is_void_v<T>) {
        try {
            auto pendingStart = start(rest);
            co_await std::move(pendingStart);
        } catch (...) {
            failure = std::current_exception();
        }
        record(outcome, cause, watch.elapsedMs());
        if (failure) std::rethrow_exception(failure);
    } else {
        std::optional<T> value;
        try {
            auto pendingStart = start(rest);
            value.emplace(co_await std::move(pendingStart));
        } catch (...) {
            failure = std::current_exception();
        }
        record(outcome, cause, watch.elapsedMs());
        if (failure) std::rethrow_exception(failure);
        co_return std::move(*value);
    }
}

inline std::uint64_t generationNow(const SessionGenerationReader& generation) {
    return generation ? generation() : 0;
}

template <class T>
platform::Future<T> grpcFirst(GrpcCallRecorder record, BackendCall<T> grpc, BackendCall<T> rest, bool idempotent,
                              RecoverableErrorTest recoverableError, SessionGenerationReader generation,
                              std::string operation) {
    const std::uint64_t startedIn = generationNow(generation);
    CallStopwatch watch;
    std::exception_ptr failure;
    std::optional<platform::detail::Stored<T>> value;
    try {
        if constexpr (std::is_void_v<T>) {
            auto pendingStart = start(grpc);
            co_await std::move(pendingStart);
            value.emplace();
        } else {
            auto pendingStart = start(grpc);
            value.emplace(co_await std::move(pendingStart));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    const std::int64_t grpcMs = watch.elapsedMs();
    // The session ended while gRPC ran: its answer is not the next
    // session's, and a REST leg would go out with the next member's bearer.
    if (generationNow(generation) != startedIn) {
        record(failure ? GrpcCallOutcome::grpcError : GrpcCallOutcome::grpc, failure, grpcMs);
        throw SessionExpiredException(operation);
    }
    if (!failure) {
        record(GrpcCallOutcome::grpc, nullptr, grpcMs);
        if constexpr (!std::is_void_v<T>) co_return std::move(*value);
        else co_return;
    }
    switch (decideAfterGrpcFailure(failure, idempotent, recoverableError)) {
        case AfterGrpcFailure::restWithCause: {
            auto pendingRest = timedRest<T>(record, rest, GrpcCallOutcome::fallback, failure);
            co_return co_await std::move(pendingRest);
        }
        case AfterGrpcFailure::restNoCause: {
            auto pendingRest = timedRest<T>(record, rest, GrpcCallOutcome::fallback, nullptr);
            co_return co_await std::move(pendingRest);
        }
        case AfterGrpcFailure::fail:
            break;
    }
    // A non-status error is recorded without its code (it has none).
    record(GrpcCallOutcome::grpcError, failure, grpcMs);
    std::rethrow_exception(failure);
}

// Detached: never fails, and its result is never used.
template <class T>
platform::Future<void> shadow(GrpcCallRecorder record, BackendCall<T> grpc, T restValue, std::int64_t restMs,
                              std::function<bool(const T&, const T&)> equals) {
    CallStopwatch watch;
    platform::Future<T> pending;
    {
        // Only the start of the call is scoped: what it schedules carries the
        // marker on, and nothing is held across a suspension.
        platform::CallContext::Scope scope(grpcShadowCallContext());
        pending = start(grpc);
    }
    std::exception_ptr failure;
    std::optional<std::int64_t> grpcMs;
    bool match = false;
    try {
        T value = co_await std::move(pending);
        grpcMs = watch.elapsedMs();
        match = sameResult(restValue, value, equals);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!grpcMs) grpcMs = watch.elapsedMs();
    if (failure)
        record(GrpcCallOutcome::shadowError, failure, restMs, grpcMs);
    else
        record(match ? GrpcCallOutcome::shadowMatch : GrpcCallOutcome::shadowMismatch, nullptr, restMs, grpcMs);
}

template <class T>
platform::Future<T> shadowRead(GrpcCallRecorder record, BackendCall<T> grpc, BackendCall<T> rest,
                               std::function<bool(const T&, const T&)> equals) {
    CallStopwatch watch;
    // A REST failure reaches the caller; no gRPC call, nothing recorded.
    auto pendingValue = start(rest);
    T value = co_await std::move(pendingValue);
    const std::int64_t restMs = watch.elapsedMs();
    shadow<T>(std::move(record), std::move(grpc), value, restMs, std::move(equals)).ignore();
    co_return value;
}

template <class F>
using CallValue = typename std::invoke_result_t<F&>::ValueType;

}  // namespace rest_fallback_detail

class RestFallback {
public:
    using ModeReader = std::function<GrpcMode(GrpcArea)>;
    using EndpointTest = std::function<bool()>;

    // `observer` may be null: nothing is recorded then.
    RestFallback(ModeReader modeReader, std::shared_ptr<GrpcCallObserver> observer, EndpointTest hasApiEndpoint,
                 SessionGenerationReader generation = {});

    // The area's mode when a gRPC endpoint exists, off otherwise. Read fresh
    // for every call, so a changed flag applies to the next one.
    GrpcMode readMode(GrpcArea area) const;
    // On only when the read mode is on: writes never run in shadow.
    GrpcMode writeMode(GrpcArea area) const;

    template <class G, class R, class T = rest_fallback_detail::CallValue<G>>
    platform::Future<T> read(GrpcArea area, G grpcCall, std::string operation, R restCall,
                             ReadOptions<T> options = {}) const {
        static_assert(!std::is_void_v<T> && std::is_copy_constructible_v<T>,
                      "a read answers a value that can be compared and handed back");
        static_assert(std::is_same_v<rest_fallback_detail::CallValue<R>, T>, "both calls answer the same type");
        namespace d = rest_fallback_detail;
        GrpcCallRecorder record(observer_, area, operation);
        BackendCall<T> grpc(std::move(grpcCall));
        BackendCall<T> rest(std::move(restCall));
        switch (readMode(area)) {
            case GrpcMode::on:
                return d::grpcFirst<T>(std::move(record), std::move(grpc), std::move(rest), true,
                                       std::move(options.recoverableError), generation_, std::move(operation));
            case GrpcMode::shadow:
                return d::shadowRead<T>(std::move(record), std::move(grpc), std::move(rest),
                                        std::move(options.equals));
            case GrpcMode::off:
                break;
        }
        return d::timedRest<T>(std::move(record), std::move(rest), GrpcCallOutcome::rest, nullptr);
    }

    // `idempotent`: the write may be repeated over REST after gRPC answered
    // UNAVAILABLE (deletes, updates, settings; not creates).
    template <class G, class R, class T = rest_fallback_detail::CallValue<G>>
    platform::Future<T> write(GrpcArea area, G grpcCall, bool idempotent, std::string operation, R restCall) const {
        static_assert(std::is_same_v<rest_fallback_detail::CallValue<R>, T>, "both calls answer the same type");
        namespace d = rest_fallback_detail;
        GrpcCallRecorder record(observer_, area, operation);
        BackendCall<T> rest(std::move(restCall));
        if (writeMode(area) == GrpcMode::on)
            return d::grpcFirst<T>(std::move(record), BackendCall<T>(std::move(grpcCall)), std::move(rest),
                                   idempotent, nullptr, generation_, std::move(operation));
        return d::timedRest<T>(std::move(record), std::move(rest), GrpcCallOutcome::rest, nullptr);
    }

private:
    ModeReader modeReader_;
    std::shared_ptr<GrpcCallObserver> observer_;
    EndpointTest hasApiEndpoint_;
    SessionGenerationReader generation_;
};

}  // namespace quorvane
