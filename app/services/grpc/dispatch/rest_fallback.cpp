#include "app/services/grpc/dispatch/rest_fallback.h"

#include <chrono>

#include "app/services/grpc/contract/grpc_status_error.h"
#include "platform/async/errors.h"

namespace quorvane {

std::optional<int> grpcStatusCodeOf(const std::exception_ptr& error) {
    if (auto* e = platform::errorAs<GrpcStatusError>(error)) return e->codeNumber();
    return std::nullopt;
}

GrpcCallRecorder::GrpcCallRecorder(std::shared_ptr<GrpcCallObserver> observer, GrpcArea area, std::string operation)
    : observer_(std::move(observer)), area_(area), operation_(std::move(operation)) {}

void GrpcCallRecorder::operator()(GrpcCallOutcome outcome, const std::exception_ptr& error,
                                  std::optional<std::int64_t> durationMs,
                                  std::optional<std::int64_t> shadowDurationMs) const {
    if (!observer_) return;
    GrpcCallEvent event;
    event.area = area_;
    event.operation = operation_;
    event.outcome = outcome;
    event.code = grpcStatusCodeOf(error);
    event.durationMs = durationMs;
    event.shadowDurationMs = shadowDurationMs;
    // Counting must never change what the caller receives.
    try {
        observer_->record(event);
    } catch (...) {
        platform::reportUnhandledError(std::current_exception(), "grpc call observer");
    }
}

CallStopwatch::CallStopwatch() : start_(platform::EventLoop::current().now()) {}

std::int64_t CallStopwatch::elapsedMs() const {
    auto elapsed = platform::EventLoop::current().now() - start_;
    return std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
}

namespace rest_fallback_detail {

AfterGrpcFailure decideAfterGrpcFailure(const std::exception_ptr& failure, bool idempotent,
                                        const RecoverableErrorTest& recoverableError) {
    auto code = grpcStatusCodeOf(failure);
    if (!code) {
        // The caller's test is asked only about errors that are not a status.
        if (recoverableError && recoverableError(failure)) return AfterGrpcFailure::restNoCause;
        return AfterGrpcFailure::fail;
    }
    switch (static_cast<GrpcStatusCode>(*code)) {
        case GrpcStatusCode::unimplemented:
        case GrpcStatusCode::unauthenticated:
            return AfterGrpcFailure::restWithCause;
        case GrpcStatusCode::unavailable:
            // A create may have reached the backend: repeating it could make two.
            return idempotent ? AfterGrpcFailure::restWithCause : AfterGrpcFailure::fail;
        default:
            return AfterGrpcFailure::fail;
    }
}

}  // namespace rest_fallback_detail

RestFallback::RestFallback(ModeReader modeReader, std::shared_ptr<GrpcCallObserver> observer,
                           EndpointTest hasApiEndpoint, SessionGenerationReader generation)
    : modeReader_(std::move(modeReader)),
      observer_(std::move(observer)),
      hasApiEndpoint_(std::move(hasApiEndpoint)),
      generation_(std::move(generation)) {}

GrpcMode RestFallback::readMode(GrpcArea area) const {
    if (!hasApiEndpoint_ || !hasApiEndpoint_()) return GrpcMode::off;
    return modeReader_ ? modeReader_(area) : GrpcMode::off;
}

GrpcMode RestFallback::writeMode(GrpcArea area) const {
    return readMode(area) == GrpcMode::on ? GrpcMode::on : GrpcMode::off;
}

}  // namespace quorvane
