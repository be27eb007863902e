#pragma once
// Failures the backend reports as a gRPC status carrying a google.rpc.ErrorInfo
// detail of its own error domain, and the helpers that read a not-found or
// permission-denied answer as a miss rather than a failure.
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>

#include "app/services/grpc/contract/grpc_status_error.h"
#include "platform/async/future.h"

namespace quorvane {

// The backend's error domain (a build setting).
const std::string& grpcErrorDomain();

// The reason of the first ErrorInfo detail of the backend's domain; none
// when the status carries no such detail.
std::optional<std::string> canonicalErrorReason(const GrpcStatusError& error);

// NOT_FOUND or PERMISSION_DENIED with the backend's ErrorInfo. A bare status
// of the same code is not a miss: it may come from a proxy, not the backend.
bool canonicalErrorIsMiss(const GrpcStatusError& error);
bool canonicalErrorIsMiss(const std::exception_ptr& error);

// The call's value, or none when it fails with a canonical miss; every other
// error is passed on.
template <class F, class T = typename std::invoke_result_t<F&>::ValueType>
platform::Future<std::optional<T>> nullOnCanonicalMiss(F call) {
    platform::Future<T> pending;
    try {
        pending = call();
    } catch (...) {
        pending = platform::Future<T>::failed(std::current_exception());
    }
    return pending.then([](const T& value) { return std::optional<T>(value); })
        .catchError([](std::exception_ptr error) -> std::optional<T> {
            if (canonicalErrorIsMiss(error)) return std::nullopt;
            std::rethrow_exception(error);
        });
}

// The result of a write whose response carries only the in-band error text:
// true when it changed something, false when there was nothing to change (an
// in-band or canonical miss); any other failure is thrown as
// throwForGrpcResponseError does, or passed on.
platform::Future<bool> grpcWriteChanged(std::function<platform::Future<std::string>()> call);

}  // namespace quorvane
