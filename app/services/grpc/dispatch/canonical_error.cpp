#include "app/services/grpc/dispatch/canonical_error.h"

#include "app/services/grpc/contract/error_info.h"
#include "app/services/grpc/contract/in_band_error.h"
#include "platform/async/errors.h"

namespace quorvane {

const std::string& grpcErrorDomain() {
    static const std::string domain = QUORVANE_GRPC_ERROR_DOMAIN;
    return domain;
}

std::optional<std::string> canonicalErrorReason(const GrpcStatusError& error) {
    return errorInfoReason(error, grpcErrorDomain());
}

bool canonicalErrorIsMiss(const GrpcStatusError& error) {
    if (error.code() != GrpcStatusCode::notFound && error.code() != GrpcStatusCode::permissionDenied) return false;
    return canonicalErrorReason(error).has_value();
}

bool canonicalErrorIsMiss(const std::exception_ptr& error) {
    auto* e = platform::errorAs<GrpcStatusError>(error);
    return e && canonicalErrorIsMiss(*e);
}

platform::Future<bool> grpcWriteChanged(std::function<platform::Future<std::string>()> call) {
    std::exception_ptr failure;
    try {
        auto pendingErrorText = call();
        std::string errorText = co_await std::move(pendingErrorText);
        if (errorText.empty()) co_return true;
        if (inBandErrorIsMiss(errorText)) co_return false;
        throwForGrpcResponseError(errorText);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) throw GrpcResponseStateError();  // not reached: non-empty text always throws
    // The in-band errors thrown above carry no details, so they pass on too.
    if (canonicalErrorIsMiss(failure)) co_return false;
    std::rethrow_exception(failure);
}

}  // namespace quorvane
