// Failed calls whose requests hold passwords or tokens are reported only as a
// SanitizedTransportFailure; classified authentication failures are grouped
// by kind and reason.
#include "app/services/auth/store/auth_failure_signal.h"
#include "app/services/error_reporting/error_kinds.h"
#include "app/services/error_reporting/http_failure.h"
#include "app/services/error_reporting/sanitized_transport_failure.h"
#include "app/services/error_reporting/sentry_scrubbing.h"
#include "app/services/error_reporting/sentry_service.h"
#include "platform/async/best_effort.h"
#include "platform/sentry/sentry.h"
#include "platform/sentry/stack_trace.h"

namespace quorvane {

void SentryService::captureTransportFailure(std::exception_ptr error, const std::string& function,
                                            const std::string& name, std::optional<StackTrace> stackTrace) {
    platform::bestEffort("transport failure report", [&] {
        Hint hint = reportHint(name, function);
        if (!stackTrace) stackTrace = platform::sentry::captureStackTrace(1);
        std::optional<SanitizedTransportFailure> failure;
        if (auto http = httpFailureOf(error)) {
            std::string kind = kindName(http->kind);
            std::optional<int> status;
            if (http->hasResponse) status = http->status;
            std::optional<std::string> code = http->hasResponse ? scrubbing::machineErrorCodeOf(http->body) : std::nullopt;
            // Reported or not, the failure keeps no request body or header.
            eraseFailedRequest(error);
            if (isVexoNoise(error)) return;
            failure.emplace(kind, status, code);
        } else {
            failure.emplace(runtimeTypeNameOf(error), std::nullopt, std::nullopt);
        }
        captureException(std::make_exception_ptr(*failure), std::move(hint), std::move(stackTrace));
    });
}

void SentryService::captureAuthFailure(const AuthFailureSignal& signal, std::optional<StackTrace> stackTrace) {
    platform::bestEffort("auth failure report", [&] {
        if (!stackTrace) stackTrace = platform::sentry::captureStackTrace(1);
        const std::string kind = signal.kindName();
        const std::string reason = signal.reasonName();
        platform::sentry::Sentry::captureException(
            std::make_exception_ptr(signal), std::move(stackTrace), std::nullopt,
            [&](platform::sentry::Scope& s) {
                s.level = platform::sentry::Level::error;
                s.setTag("auth_failure", kind);
                s.setTag("auth_failure_reason", reason);
                s.fingerprint = {"auth_failure", kind, reason};
            });
    });
}

}  // namespace quorvane
